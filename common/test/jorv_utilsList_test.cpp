/*
 * Linked lists and node queues: order by priority and by add mode, the
 * list-object pool, counts, and the links left behind by every unlink.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/src/jorv_utils.h"
#include "sim/core/sim.h"
#include "sim/core/sim_test.h"

namespace {

// Links nodes from a fixed array into lists and queues, then reads the raw links to see whether
// each operation left them whole. SetUp initialises the utilities, which hold the pool of list
// objects, and gives every node its own payload address. Creating and deleting run in simulated
// tasks, while linking and unlinking are called directly. After a change, a test compares the
// indexes that order() finds on its walk with the expected ones, and counted() with the number of
// nodes linked.
class LinkListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Int32 status = 1;
        ASSERT_TRUE(sim::runInTask([&] { status = JorvUtils_init(NULL); }));
        ASSERT_EQ(0, status);
        for (UInt32 i = 0; i < kNodes; i++) {
            // The node is cleared so that its links and priority start at zero. Its data is set
            // afterwards, so that a link function which overwrote it would be noticed.
            nodes[i] = JorvUtils_Node{};
            nodes[i].data = &payload[i];
        }
    }

    // NULL is a valid answer here: the type and mode do not fit together, or no list object is
    // free.
    JorvUtils_Handle create(JorvUtils_LinkListType type, JorvUtils_LinkAddMode mode)
    {
        JorvUtils_Handle h = NULL;
        EXPECT_TRUE(sim::runInTask([&] { h = JorvUtils_createLinkList(type, mode); }));
        return h;
    }

    Int32 destroy(JorvUtils_Handle h)
    {
        Int32 status = 1;
        EXPECT_TRUE(sim::runInTask([&] { status = JorvUtils_deleteLinkList(h); }));
        return status;
    }

    /* Node indexes from the head, following next (a ring: one turn), and
     * checks every prev link on the way. */
    std::vector<UInt32> order(JorvUtils_Handle h)
    {
        std::vector<UInt32> out;
        const JorvUtilsLinkListObj *l = static_cast<const JorvUtilsLinkListObj *>(h);
        // The prev link expected at the head: the last node in a ring, NULL in a double list.
        const JorvUtils_Node *prev = (l->listType == JORVUTILS_LLT_CIRCULAR && l->headNode) ? l->headNode->prev : NULL;
        // The size limit ends the walk after nine entries at most, so a broken list that loops
        // makes the comparison fail instead of hanging the test.
        for (const JorvUtils_Node *n = l->headNode; n != NULL && out.size() <= kNodes;) {
            EXPECT_EQ(prev, n->prev) << "prev link of node " << (n - nodes);
            out.push_back(static_cast<UInt32>(n - nodes));
            prev = n;
            n = n->next;
            // A ring has no NULL at its end, so coming back to the head ends the turn.
            if (n == l->headNode) {
                break;
            }
        }
        // Only a double list keeps a tail pointer. In a ring it must stay null, and the last node
        // is reached through the head's prev link.
        if (l->listType == JORVUTILS_LLT_DOUBLE) {
            EXPECT_EQ(prev, l->tailNode) << "tail";
        } else {
            EXPECT_EQ(nullptr, l->tailNode);
        }
        return out;
    }

    /* The list's own count of its nodes (kept by every link and unlink). */
    static UInt32 counted(JorvUtils_Handle h) { return static_cast<const JorvUtilsLinkListObj *>(h)->numElements; }

    static constexpr UInt32 kNodes = 8;
    JorvUtils_Node nodes[kNodes];
    // The values are never set or read; only the addresses are compared.
    int payload[kNodes];
};

using V = std::vector<UInt32>;

/* ------------------------------------------------------------ priorities */
class LinkListTypeTest : public LinkListTest, public ::testing::WithParamInterface<JorvUtils_LinkListType> {};

TEST_P(LinkListTypeTest, PriorityInsertIsAscendingAndStableAmongEquals)
{
    JorvUtils_Handle h = create(GetParam(), JORVUTILS_LAM_PRIORITY);
    ASSERT_NE(nullptr, h);
    const UInt32 pri[] = {5u, 3u, 5u, 1u};
    for (UInt32 i = 0; i < 4; i++) {
        JorvUtils_linkNodePri(h, &nodes[i], pri[i]);
        EXPECT_EQ(&payload[i], nodes[i].data);
        EXPECT_EQ(pri[i], nodes[i].priority);
    }
    // Priorities 5, 3, 5, 1 for nodes 0 to 3 give the order 3, 1, 0, 2. Nodes 0 and 2 both have 5
    // and keep the order in which they were linked.
    EXPECT_EQ((V{3, 1, 0, 2}), order(h));
    EXPECT_EQ(&nodes[3], JorvUtils_getHeadNode(h));
    EXPECT_EQ(4u, JorvUtils_getNumNodes(h));
    EXPECT_EQ(4u, counted(h));

    /* Largest priority last; equal to the last one goes after it. */
    JorvUtils_linkNodePri(h, &nodes[4], 0xFFFFFFFFu);
    // Zero must go in front of priority 1 and become the new head, while the largest 32-bit value
    // stays last. A signed compare would place that value first.
    JorvUtils_linkNodePri(h, &nodes[5], 0u);
    EXPECT_EQ((V{5, 3, 1, 0, 2, 4}), order(h));
}

TEST_P(LinkListTypeTest, PriorityUnlinkKeepsTheListWhole)
{
    JorvUtils_Handle h = create(GetParam(), JORVUTILS_LAM_PRIORITY);
    for (UInt32 i = 0; i < 4; i++) {
        // Priorities 0, 10, 20 and 30 put the nodes in index order, so the unlinks below hit the
        // head, the end and the last one left.
        JorvUtils_linkNodePri(h, &nodes[i], 10u * i);
    }
    JorvUtils_unLinkNodePri(h, &nodes[0]);            /* the head */
    EXPECT_EQ((V{1, 2, 3}), order(h));
    JorvUtils_unLinkNodePri(h, &nodes[3]);            /* the last */
    EXPECT_EQ((V{1, 2}), order(h));
    JorvUtils_unLinkNodePri(h, &nodes[1]);
    JorvUtils_unLinkNodePri(h, &nodes[2]);            /* the only one */
    EXPECT_EQ(V{}, order(h));
    EXPECT_EQ(1u, JorvUtils_isListEmpty(h));
    EXPECT_EQ(0u, counted(h));
    EXPECT_EQ(nullptr, nodes[2].next);
    EXPECT_EQ(nullptr, nodes[2].prev);
    EXPECT_EQ(0, destroy(h));
}

// The same tests run for both types, since ends and single nodes are linked differently in a ring.
INSTANTIATE_TEST_SUITE_P(Types, LinkListTypeTest, ::testing::Values(JORVUTILS_LLT_DOUBLE, JORVUTILS_LLT_CIRCULAR),
                         [](const ::testing::TestParamInfo<JorvUtils_LinkListType> &i) {
                             return std::string(i.param == JORVUTILS_LLT_DOUBLE ? "Double" : "Circular");
                         });

TEST_F(LinkListTest, RemovingTheLastNodeMakesItsPredecessorTheTail)
{
    JorvUtils_Handle h = create(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_PRIORITY);
    JorvUtils_linkNodePri(h, &nodes[0], 1u);
    JorvUtils_linkNodePri(h, &nodes[1], 2u);
    JorvUtils_linkNodePri(h, &nodes[2], 3u);
    // The tail must step back to node 1. If it still pointed at node 2, the next tail link would
    // hang on a removed node and be lost to the list.
    JorvUtils_unLinkNodePri(h, &nodes[2]);
    const JorvUtilsLinkListObj *l = static_cast<const JorvUtilsLinkListObj *>(h);
    EXPECT_EQ(&nodes[1], l->tailNode);
    /* A tail link and a priority insert at the end both follow it. */
    JorvUtils_linkNodeToTail(h, &nodes[3]);
    EXPECT_EQ((V{0, 1, 3}), order(h));
    JorvUtils_linkNodePri(h, &nodes[4], 9u);
    EXPECT_EQ((V{0, 1, 3, 4}), order(h));
    EXPECT_EQ(4u, counted(h));
}

TEST_F(LinkListTest, RingKeepsItsHeadAndEmpties)
{
    JorvUtils_Handle h = create(JORVUTILS_LLT_CIRCULAR, JORVUTILS_LAM_PRIORITY);
    JorvUtils_linkNodePri(h, &nodes[0], 4u);
    // A single node in a ring is its own neighbour on both sides. Unlinking it must empty the list
    // and not make it the head again through its own next link.
    EXPECT_EQ(&nodes[0], nodes[0].next);
    EXPECT_EQ(&nodes[0], nodes[0].prev);
    JorvUtils_unLinkNodePri(h, &nodes[0]);
    EXPECT_EQ(1u, JorvUtils_isListEmpty(h));

    JorvUtils_linkNodePri(h, &nodes[0], 4u);
    JorvUtils_linkNodePri(h, &nodes[1], 6u);
    JorvUtils_linkNodePri(h, &nodes[2], 8u);
    // The next node becomes the head, and the ring must close again between nodes 1 and 2.
    JorvUtils_unLinkNodePri(h, &nodes[0]);
    EXPECT_EQ(&nodes[1], JorvUtils_getHeadNode(h));
    EXPECT_EQ((V{1, 2}), order(h));
    EXPECT_EQ(2u, JorvUtils_getNumNodes(h));
}

/* ------------------------------------------------------------ the pool */
TEST_F(LinkListTest, CircularListNeedsPriorityMode)
{
    // A ring takes nodes by priority only, so create refuses the top and bottom modes with NULL.
    EXPECT_EQ(nullptr, create(JORVUTILS_LLT_CIRCULAR, JORVUTILS_LAM_TOP));
    EXPECT_EQ(nullptr, create(JORVUTILS_LLT_CIRCULAR, JORVUTILS_LAM_BOTTOM));
}

TEST_F(LinkListTest, PoolHolds150Lists)
{
    std::vector<JorvUtils_Handle> lists;
    for (UInt32 i = 0; i < JORVUTILS_NUM_LINK_LIST_OBJS; i++) {
        lists.push_back(create(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM));
        // Objects are handed out from the lowest free index, so the list created at step i must be
        // pool entry i.
        ASSERT_EQ(&gJorvUtilsObjects.linkListPool[i], lists.back()) << i;
    }
    EXPECT_EQ(nullptr, create(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM));
    EXPECT_EQ(0, destroy(lists[42]));
    // The freed entry is the only free one and is used again, even for a list of another type and
    // mode.
    EXPECT_EQ(lists[42], create(JORVUTILS_LLT_CIRCULAR, JORVUTILS_LAM_PRIORITY));
}

TEST_F(LinkListTest, DeletingANonEmptyListIsAFirmwareFault)
{
    JorvUtils_Handle h = create(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM);
    JorvUtils_linkNodeToTail(h, &nodes[0]);
    simtest::allowParks();
    // The assertion must fire before the object returns to the pool, or a new list could get it
    // while node 0 is still linked.
    EXPECT_FALSE(sim::runInTask([&] { (void)JorvUtils_deleteLinkList(h); }));
    ASSERT_EQ(1u, sim::parks().size());
    EXPECT_NE(std::string::npos, sim::parks()[0].text.find("(NULL == llobj->headNode)"));
    EXPECT_NE(std::string::npos, sim::parks()[0].text.find("common/src/jorv_utils"));
    /* The list stays taken and whole. */
    EXPECT_EQ(0u, static_cast<const JorvUtilsLinkListObj *>(h)->used);
    EXPECT_EQ((V{0}), order(h));
}

/* -------------------------------------------------- head/tail and counts */
TEST_F(LinkListTest, HeadAndTailLinksAreCounted)
{
    JorvUtils_Handle h = create(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_BOTTOM);
    JorvUtils_linkNodeToTail(h, &nodes[0]);
    JorvUtils_linkNodeToHead(h, &nodes[1]);
    JorvUtils_linkNodeToTail(h, &nodes[2]);
    EXPECT_EQ((V{1, 0, 2}), order(h));
    EXPECT_EQ(3u, counted(h));
    EXPECT_EQ(&payload[1], nodes[1].data);

    JorvUtils_unLinkNode(h, &nodes[0]);           /* a middle node */
    EXPECT_EQ((V{1, 2}), order(h));
    // Node 5 was never linked. The unlink must look for it first, or the count would fall to 1
    // with two nodes still in the list.
    JorvUtils_unLinkNode(h, &nodes[5]);           /* not in the list */
    EXPECT_EQ((V{1, 2}), order(h));
    EXPECT_EQ(2u, counted(h));
    EXPECT_EQ(&nodes[1], JorvUtils_unLinkNodeFromHead(h));
    EXPECT_EQ(&nodes[2], JorvUtils_unLinkNodeFromHead(h));
    // Unlinking from an empty list gives NULL and must not lower the count, which is unsigned and
    // would wrap below zero.
    EXPECT_EQ(nullptr, JorvUtils_unLinkNodeFromHead(h));
    EXPECT_EQ(0u, counted(h));
    EXPECT_EQ(0, destroy(h));
}

TEST_F(LinkListTest, CountStaysExactOverPriorityOperations)
{
    JorvUtils_Handle h = create(JORVUTILS_LLT_DOUBLE, JORVUTILS_LAM_PRIORITY);
    JorvUtils_linkNodePri(h, &nodes[0], 2u);
    JorvUtils_linkNodePri(h, &nodes[1], 1u);
    JorvUtils_linkNodePri(h, &nodes[2], 3u);
    // The answer of the function and the stored count are checked separately, so neither can drift
    // from the other unnoticed.
    EXPECT_EQ(3u, JorvUtils_getNumNodes(h));
    EXPECT_EQ(3u, counted(h));
    /* A node linked by priority is found by the plain unlink too. */
    JorvUtils_unLinkNode(h, &nodes[2]);
    EXPECT_EQ((V{1, 0}), order(h));
    JorvUtils_unLinkNodePri(h, &nodes[1]);
    EXPECT_EQ(1u, counted(h));
    EXPECT_EQ(1u, JorvUtils_getNumNodes(h));
}

/* ---------------------------------------------------------- node queues */
TEST_F(LinkListTest, NodeQueueIsFifoWithPutBackInFront)
{
    JorvUtils_QHandle q = NULL;
    ASSERT_TRUE(sim::runInTask([&] { q = JorvUtils_createQ(); }));
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(nullptr, JorvUtils_dequeue(q));
    int e1 = 1, e2 = 2, e3 = 3;
    JorvUtils_queue(q, &nodes[0], &e1);
    JorvUtils_queue(q, &nodes[1], &e2);
    // Despite its name, this puts the element in front: e3 leaves first, then e1 and e2. A dequeue
    // returns the element pointer and not the node that carried it.
    JorvUtils_queueBack(q, &nodes[2], &e3);
    EXPECT_EQ(3u, JorvUtils_getNumQElem(q));
    EXPECT_EQ(&e3, JorvUtils_dequeue(q));
    EXPECT_EQ(&e1, JorvUtils_dequeue(q));
    EXPECT_EQ(&e2, JorvUtils_dequeue(q));
    EXPECT_EQ(nullptr, JorvUtils_dequeue(q));
    EXPECT_EQ(0u, counted(q));
    Int32 status = 1;
    ASSERT_TRUE(sim::runInTask([&] { status = JorvUtils_deleteQ(q); }));
    EXPECT_EQ(0, status);
}

} // namespace

// Tests of the ledrix backlight driver, built unchanged against the fake
// kernel in fake_kernel/ (once per kernel interface form, see CMakeLists).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_kernel.h"

namespace {

constexpr unsigned short kAddr = 0x30;  // wherever the board puts the chip

// One logged write reduced to what the tests compare; chipWrites() checks the address separately.
struct Write {
    unsigned reg;
    unsigned value;
    bool operator==(const Write& o) const { return reg == o.reg && value == o.value; }
};

// Makes a mismatch readable, for example 0x04<-0x80. Even two full 32-bit values need 22
// characters and a terminator, which fits the buffer.
std::ostream& operator<<(std::ostream& os, const Write& w) {
    char buf[24];
    snprintf(buf, sizeof buf, "0x%02X<-0x%02X", w.reg, w.value);
    return os << buf;
}

// The chip's whole sequence for one level.
std::vector<Write> levelWrites(unsigned level) {
    // Comparison with this list is ordered, so a test using it also fixes the order of the four
    // writes and that there are no others.
    return {{0x00, 0x00}, {0x0C, 0x21}, {0x04, level & 0xFF}, {0x0D, 0x11}};
}

// Covers the writes since the log was last cleared, failed ones included. A write to another
// address fails the test but stays in the list.
std::vector<Write> chipWrites() {
    std::vector<Write> out;
    const fake_smbus_write* w = fake_smbus_writes();
    for (unsigned i = 0; i < fake_smbus_write_count(); i++) {
        EXPECT_EQ(w[i].addr, kAddr);
        out.push_back({w[i].reg, w[i].value});
    }
    return out;
}

// Whether each logged write happened under a backlight update_lock.
std::vector<int> lockedFlags() {
    std::vector<int> out;
    for (unsigned i = 0; i < fake_smbus_write_count(); i++)
        out.push_back(fake_smbus_writes()[i].update_lock_held);
    return out;
}

// Reads the registers in the order in which the driver writes them, to match chipAtLevel().
std::vector<unsigned> chipRegs() {
    return {fake_chip_reg(kAddr, 0x00), fake_chip_reg(kAddr, 0x0C),
            fake_chip_reg(kAddr, 0x04), fake_chip_reg(kAddr, 0x0D)};
}

// What chipRegs() gives after one complete sequence that reached the chip.
std::vector<unsigned> chipAtLevel(unsigned level) { return {0x00, 0x21, level, 0x11}; }

// Each test starts with the driver loaded and no device declared, and ends with a check that
// unloading released everything and the fake saw no misuse.
class Ledrix : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the module is loaded, as it would drop a registered driver.
        fake_reset();
        // Something other than the driver's values, so every write shows.
        for (unsigned r : {0x00u, 0x0Cu, 0x04u, 0x0Du}) fake_chip_set_reg(kAddr, r, 0x5A);
        ASSERT_EQ(fake_module_init(), 0);
    }
    void TearDown() override {
        // Unloading first lets remove() free its data before the leak checks below. A test may
        // already have unloaded the driver itself, and a second unload would count as misuse.
        if (fake_i2c_driver()) fake_module_exit();
        EXPECT_EQ(fake_problems(), 0u) << fake_last_problem();
        EXPECT_EQ(fake_kzalloc_live(), 0u);
        EXPECT_EQ(fake_backlight_count(), 0u);
    }
    // Declares the chip and expects it bound with "ledrix-bl" registered.
    backlight_device* probe() {
        // Probing happens inside this call, so the results can be read right after it.
        client = fake_i2c_new_device("ledrix", kAddr);
        EXPECT_EQ(fake_i2c_last_probe_result(), 0);
        EXPECT_TRUE(fake_i2c_bound(client));
        backlight_device* bd = fake_backlight_find("ledrix-bl");
        // Does not stop the test, so callers check the returned pointer before using it.
        EXPECT_NE(bd, nullptr);
        return bd;
    }
    // Kept for tests that suspend, unbind or delete the device; it dangles after
    // fake_i2c_delete_device() until set again.
    i2c_client* client = nullptr;
};

TEST_F(Ledrix, ModuleInformationAndDeviceTable) {
    EXPECT_STREQ(fake_module_license, "GPL v2");
    EXPECT_STREQ(fake_module_description, "LCD/Backlight control for LEDRIX");
    // The symbol is generated by MODULE_DEVICE_TABLE in the driver.
    const i2c_device_id* id = fake_module_i2c_table;
    EXPECT_STREQ(id[0].name, "ledrix");
    EXPECT_EQ(id[0].driver_data, 0u);
    EXPECT_STREQ(id[1].name, "");  // terminator
    EXPECT_EQ(id[1].driver_data, 0u);
}

TEST_F(Ledrix, LoadRegistersTheDriverOnly) {
    i2c_driver* drv = fake_i2c_driver();
    ASSERT_NE(drv, nullptr);
    EXPECT_EQ(fake_i2c_driver_owner(), &fake_this_module);
    EXPECT_STREQ(drv->driver.name, "ledrix");
    EXPECT_EQ(drv->driver.owner, &fake_this_module);
    // The table used for binding has to be the one published for module aliases, or the module
    // would load for other names than it binds to.
    EXPECT_EQ(drv->id_table, fake_module_i2c_table);
    EXPECT_NE(drv->probe, nullptr);
    EXPECT_NE(drv->remove, nullptr);
    // Binds only to a device the board declares by name.
    EXPECT_EQ(drv->class_, 0u);
    EXPECT_EQ(drv->detect, nullptr);
    EXPECT_EQ(drv->address_list, nullptr);
#if LINUX_VERSION_CODE >= KERNEL_VERSION(3, 10, 0)
    ASSERT_NE(drv->driver.pm, nullptr);
    EXPECT_NE(drv->driver.pm->suspend, nullptr);
    EXPECT_NE(drv->driver.pm->resume, nullptr);
#else
    EXPECT_NE(drv->suspend, nullptr);
    EXPECT_NE(drv->resume, nullptr);
    EXPECT_EQ(drv->driver.pm, nullptr);
#endif
    // The fixture's own register setup is not logged, so 0 shows that loading alone does not touch
    // the chip.
    EXPECT_EQ(fake_smbus_write_count(), 0u);
    EXPECT_EQ(fake_backlight_count(), 0u);
    EXPECT_EQ(fake_kzalloc_calls(), 0u);
}

TEST_F(Ledrix, OtherDeviceNamesDoNotBind) {
    // Shares its beginning with the real name, which shows that the whole name is compared.
    i2c_client* other = fake_i2c_new_device("ledrix2", kAddr);
    EXPECT_FALSE(fake_i2c_bound(other));
    EXPECT_EQ(fake_backlight_count(), 0u);
    EXPECT_EQ(fake_smbus_write_count(), 0u);
}

TEST_F(Ledrix, ProbeRegistersFullBrightnessAndLightsTheChip) {
    backlight_device* bd = probe();
    ASSERT_NE(bd, nullptr);
    EXPECT_EQ(fake_bl_show_max_brightness(bd), 255);
    EXPECT_EQ(fake_bl_show_brightness(bd), 255);
    EXPECT_EQ(fake_bl_show_actual_brightness(bd), 255);
    // These stay 0 because the driver clears its properties before it fills in the maximum and the
    // type.
    EXPECT_EQ(bd->props.power, 0);
    EXPECT_EQ(bd->props.fb_blank, 0);
    EXPECT_EQ(bd->props.state, 0u);
#if LINUX_VERSION_CODE >= KERNEL_VERSION(2, 6, 38)
    EXPECT_EQ(bd->props.type, BACKLIGHT_RAW);
#endif
    EXPECT_EQ(fake_backlight_parent(bd), &client->dev);
    EXPECT_EQ(bd->ops->options, 0u);
    EXPECT_EQ(bd->ops->check_fb, nullptr);
    // One zeroed allocation that may sleep, shared by client and device.
    EXPECT_EQ(fake_kzalloc_calls(), 1u);
    EXPECT_EQ(fake_kzalloc_live(), 1u);
    EXPECT_EQ(fake_kzalloc_last_flags(), GFP_KERNEL);
    EXPECT_NE(i2c_get_clientdata(client), nullptr);
    // Sleep and remove reach the data through the client, brightness updates through the backlight
    // device; both must find the same structure.
    EXPECT_EQ(i2c_get_clientdata(client), bl_get_data(bd));

    EXPECT_EQ(chipWrites(), levelWrites(0xFF));
    // The first level goes through backlight_update_status(), so all four writes happen under the
    // update lock.
    EXPECT_EQ(lockedFlags(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(chipRegs(), chipAtLevel(0xFF));
}

struct LevelCase {
    long level;
    // Byte expected in the level register; 128 arrives as 0x80.
    unsigned reg04;
};

// Also used as the test name suffix, where only letters, digits and underscores are allowed.
std::string levelName(const LevelCase& c) { return "Level" + std::to_string(c.level); }
void PrintTo(const LevelCase& c, std::ostream* os) { *os << levelName(c); }

class LedrixLevel : public Ledrix, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(LedrixLevel, BrightnessThroughTheClassWritesTheSequence) {
    backlight_device* bd = probe();
    ASSERT_NE(bd, nullptr);
    // Drops the four writes made by probe, leaving only those caused by the new level.
    fake_smbus_clear_log();
    // A plain return of 0 says only that the class accepted the value; the chip is checked below.
    ASSERT_EQ(fake_bl_store_brightness(bd, GetParam().level), 0);
    EXPECT_EQ(chipWrites(), levelWrites(GetParam().reg04));
    EXPECT_EQ(lockedFlags(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(chipRegs(), chipAtLevel(GetParam().reg04));
    EXPECT_EQ(fake_bl_show_brightness(bd), GetParam().level);
    EXPECT_EQ(fake_bl_show_actual_brightness(bd), GetParam().level);
}

// Takes both ends of the range, their neighbours and a middle value, so an off-by-one or a sign
// error at 128 would show.
INSTANTIATE_TEST_SUITE_P(Levels, LedrixLevel,
                         ::testing::Values(LevelCase{128, 0x80}, LevelCase{0, 0x00},
                                           LevelCase{1, 0x01}, LevelCase{254, 0xFE},
                                           LevelCase{255, 0xFF}),
                         [](const ::testing::TestParamInfo<LevelCase>& i) { return levelName(i.param); });

TEST_F(Ledrix, Brightness128GivesExactlyTheFourWrites) {
    backlight_device* bd = probe();
    ASSERT_NE(bd, nullptr);
    fake_smbus_clear_log();
    ASSERT_EQ(fake_bl_store_brightness(bd, 128), 0);
    // Spelled out instead of using levelWrites(), so a mistake in that helper cannot hide one in
    // the driver.
    const std::vector<Write> want = {{0x00, 0x00}, {0x0C, 0x21}, {0x04, 0x80}, {0x0D, 0x11}};
    EXPECT_EQ(chipWrites(), want);
}

TEST_F(Ledrix, PowerOffChangesNothingOnTheChip) {
    backlight_device* bd = probe();
    ASSERT_NE(bd, nullptr);
    ASSERT_EQ(fake_bl_store_brightness(bd, 128), 0);
    fake_smbus_clear_log();
    // The power value goes from 0 to 4, so the class does call the driver, which writes the stored
    // 0x80 again.
    ASSERT_EQ(fake_bl_store_power(bd, FB_BLANK_POWERDOWN), 0);
    EXPECT_EQ(chipRegs(), chipAtLevel(0x80));
    for (const Write& w : chipWrites()) {  // a rewrite of the same level at most
        EXPECT_TRUE(w.reg != 0x04 || w.value == 0x80) << w;
    }
    EXPECT_EQ(fake_bl_show_brightness(bd), 128);
    EXPECT_EQ(fake_bl_show_actual_brightness(bd), 128);
    // Going back to 0 is another change and another update, with the level still the same.
    ASSERT_EQ(fake_bl_store_power(bd, FB_BLANK_UNBLANK), 0);
    EXPECT_EQ(chipRegs(), chipAtLevel(0x80));
}

TEST_F(Ledrix, SuspendDarkensAndResumeRestoresTheStoredLevel) {
    backlight_device* bd = probe();
    ASSERT_NE(bd, nullptr);
    ASSERT_EQ(fake_bl_store_brightness(bd, 128), 0);
    fake_smbus_clear_log();

    // Goes through whichever callback the kernel form has, the driver's own or the one in
    // dev_pm_ops.
    EXPECT_EQ(fake_pm_suspend(client), 0);
    EXPECT_EQ(chipWrites(), levelWrites(0x00));
    // Suspend writes the chip without the update lock.
    EXPECT_EQ(lockedFlags(), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(chipRegs(), chipAtLevel(0x00));
    // Only the chip goes dark. The property must keep 128, as resume has no other record of the
    // level.
    EXPECT_EQ(fake_bl_show_brightness(bd), 128);
    EXPECT_EQ(fake_bl_show_actual_brightness(bd), 128);

    fake_smbus_clear_log();
    // Read beforehand so that the check after resume can demand exactly one update, not merely a
    // locked one.
    const unsigned locks = bd->update_lock.lock_count;
    EXPECT_EQ(fake_pm_resume(client), 0);
    EXPECT_EQ(chipWrites(), levelWrites(0x80));
    EXPECT_EQ(lockedFlags(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(bd->update_lock.lock_count, locks + 1);
    EXPECT_EQ(chipRegs(), chipAtLevel(0x80));
    EXPECT_EQ(fake_bl_show_actual_brightness(bd), 128);
}

TEST_F(Ledrix, BrightnessChangedWhileSuspendedIsWhatResumeRestores) {
    backlight_device* bd = probe();
    ASSERT_NE(bd, nullptr);
    EXPECT_EQ(fake_pm_suspend(client), 0);
    // The driver does not track the suspended state, so this writes the chip at once and replaces
    // the stored 255.
    ASSERT_EQ(fake_bl_store_brightness(bd, 7), 0);
    // Leaves only the writes of resume, which then prove that 7 is what it takes from the
    // property.
    fake_smbus_clear_log();
    EXPECT_EQ(fake_pm_resume(client), 0);
    EXPECT_EQ(chipWrites(), levelWrites(7));
}

// A run of count failing writes starting at position first, where 0 is the mode register and 3 the
// update register.
struct FailCase {
    const char* what;
    unsigned first;  // first failing write of the sequence
    unsigned count;
    int err;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.what; }

class LedrixI2cErrors : public Ledrix, public ::testing::WithParamInterface<FailCase> {};

// The driver never reports a transfer error and always tries all four writes.
TEST_P(LedrixI2cErrors, AreIgnoredAndEveryWriteIsTried) {
    const FailCase& c = GetParam();
    // Set before the device exists. No write has been made since the reset, so the failing numbers
    // equal the log positions.
    fake_smbus_fail(c.first, c.count, c.err);
    backlight_device* bd = probe();  // probe's own sequence meets the failures
    ASSERT_NE(bd, nullptr);
    EXPECT_EQ(chipWrites(), levelWrites(0xFF));
    for (unsigned i = 0; i < 4; i++) {
        // For the "level" case, first 2 and count 1, only i = 2 is expected to carry the error.
        const bool failed = i >= c.first && i < c.first + c.count;
        EXPECT_EQ(fake_smbus_writes()[i].result, failed ? c.err : 0) << i;
    }

    // Repeats the failures for each other path that writes a level. The order matters, as resume
    // follows the suspend of the step before.
    for (int step = 0; step < 3; step++) {
        fake_smbus_clear_log();
        // Must be set anew, since the previous window lies at write numbers that have already
        // passed.
        fake_smbus_fail(c.first, c.count, c.err);
        switch (step) {
        case 0: EXPECT_EQ(fake_bl_store_brightness(bd, 128), 0); break;
        case 1: EXPECT_EQ(fake_pm_suspend(client), 0); break;
        case 2: EXPECT_EQ(fake_pm_resume(client), 0); break;
        }
        EXPECT_EQ(chipWrites().size(), 4u) << "step " << step;
    }
    // The property holds the requested level even where the chip did not take it.
    EXPECT_EQ(fake_bl_show_actual_brightness(bd), 128);
}

// Covers a silent chip, a failure at the start, one in the middle that loses just the level, and
// one at the end.
INSTANTIATE_TEST_SUITE_P(
    Failures, LedrixI2cErrors,
    ::testing::Values(FailCase{"all", 0, 4, -EIO}, FailCase{"first", 0, 1, -ENXIO},
                      FailCase{"level", 2, 1, -EIO}, FailCase{"last", 3, 1, -ETIMEDOUT}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.what); });

TEST_F(Ledrix, OutOfMemoryAtProbeLeavesNothing) {
    fake_kzalloc_fail_next();
    // Calls the fake directly because probe() expects success.
    client = fake_i2c_new_device("ledrix", kAddr);
    EXPECT_EQ(fake_i2c_last_probe_result(), -ENOMEM);
    EXPECT_FALSE(fake_i2c_bound(client));
    EXPECT_EQ(fake_backlight_count(), 0u);
    EXPECT_EQ(fake_kzalloc_live(), 0u);
    EXPECT_EQ(fake_smbus_write_count(), 0u);
    // Still the fixture's pattern, so no register was written before the allocation failed.
    EXPECT_EQ(chipRegs(), (std::vector<unsigned>{0x5A, 0x5A, 0x5A, 0x5A}));

    // A later declaration binds normally.
    fake_i2c_delete_device(client);
    // Shows that the injected failure is used up and that the failed attempt left nothing in the
    // way.
    EXPECT_NE(probe(), nullptr);
}

// The parameter is the errno that registration fails with.
class LedrixRegisterError : public Ledrix, public ::testing::WithParamInterface<int> {};

TEST_P(LedrixRegisterError, FreesTheDataAndReturnsTheError) {
    fake_backlight_fail_next(GetParam());
    client = fake_i2c_new_device("ledrix", kAddr);
    EXPECT_EQ(fake_i2c_last_probe_result(), GetParam());
    EXPECT_FALSE(fake_i2c_bound(client));
    EXPECT_EQ(fake_backlight_count(), 0u);
    // One call and nothing live means the data was allocated and then freed on the error path.
    EXPECT_EQ(fake_kzalloc_calls(), 1u);
    EXPECT_EQ(fake_kzalloc_live(), 0u);
    EXPECT_EQ(fake_smbus_write_count(), 0u);
    EXPECT_EQ(chipRegs(), (std::vector<unsigned>{0x5A, 0x5A, 0x5A, 0x5A}));
}

// Several codes, so that a driver returning one fixed error would not pass.
INSTANTIATE_TEST_SUITE_P(Errors, LedrixRegisterError,
                         ::testing::Values(-ENOMEM, -EEXIST, -EINVAL, -ENODEV));

TEST_F(Ledrix, SecondChipCannotTakeTheSameBacklightName) {
    ASSERT_NE(probe(), nullptr);
    i2c_client* second = fake_i2c_new_device("ledrix", kAddr + 1);
    // Comes from the name check in the fake, since the driver registers one fixed name for any
    // chip.
    EXPECT_EQ(fake_i2c_last_probe_result(), -EEXIST);
    EXPECT_FALSE(fake_i2c_bound(second));
    EXPECT_EQ(fake_backlight_count(), 1u);
    // The first chip's data alone remains; the second probe freed its own.
    EXPECT_EQ(fake_kzalloc_live(), 1u);
}

TEST_F(Ledrix, RemoveUnregistersAndLeavesTheChipAtItsLastLevel) {
    backlight_device* bd = probe();
    ASSERT_NE(bd, nullptr);
    ASSERT_EQ(fake_bl_store_brightness(bd, 128), 0);
    fake_smbus_clear_log();
    fake_i2c_delete_device(client);
    EXPECT_EQ(fake_backlight_find("ledrix-bl"), nullptr);
    EXPECT_EQ(fake_kzalloc_live(), 0u);
    // No write during removal, so the level register keeps 0x80 instead of going dark.
    EXPECT_EQ(fake_smbus_write_count(), 0u);
    EXPECT_EQ(chipRegs(), chipAtLevel(0x80));
    EXPECT_NE(fake_i2c_driver(), nullptr);  // the driver stays loaded

    // The driver binds again to a newly declared chip.
    EXPECT_NE(probe(), nullptr);
    EXPECT_EQ(chipRegs(), chipAtLevel(0xFF));
}

TEST_F(Ledrix, UnloadRemovesTheBacklightAndLeavesTheChip) {
    backlight_device* bd = probe();
    ASSERT_NE(bd, nullptr);
    ASSERT_EQ(fake_bl_store_brightness(bd, 42), 0);
    fake_smbus_clear_log();
    fake_module_exit();
    EXPECT_EQ(fake_i2c_driver(), nullptr);
    // The client can still be used here, because unloading unbinds it but does not remove its
    // declaration.
    EXPECT_FALSE(fake_i2c_bound(client));
    EXPECT_EQ(fake_backlight_find("ledrix-bl"), nullptr);
    EXPECT_EQ(fake_kzalloc_live(), 0u);
    EXPECT_EQ(fake_smbus_write_count(), 0u);
    EXPECT_EQ(chipRegs(), chipAtLevel(42));

    // Loading again binds to the chip that is still declared.
    ASSERT_EQ(fake_module_init(), 0);
    EXPECT_TRUE(fake_i2c_bound(client));
    EXPECT_NE(fake_backlight_find("ledrix-bl"), nullptr);
    // The earlier level 42 is not kept across unloading; a new probe starts at full brightness.
    EXPECT_EQ(chipRegs(), chipAtLevel(0xFF));
}

}  // namespace

#!/usr/bin/env python3
"""Assertions that state one thing.

A plain `JORV_assert` states one invariant of the firmware's own; where a
path must not go on after a failed assertion (the simulation returns from
one made outside a task or in a handler), `JORV_assertOr(cond, action)`
asserts and refuses in one statement (common/src/jorv_debug.h). This check
reports, in the firmware's sources (the tree but tests, simulation, tools):

- an assertion whose condition joins conditions with a top-level `&&` (the
  message cannot say which one failed): one assertion each;
- an assertion followed, within a few statements, by an `if` that tests its
  condition (or one of its conjuncts) again, or one inside an `if` on its
  failure: `JORV_assertOr`, or, where the `if` refuses host input, the `if`
  alone. Conditions are compared as written, up to parentheses, negation,
  operand order and comparisons with NULL, 0, TRUE and FALSE; a statement
  that changes what the assertion compares (`n--;` before `if (0u == n)`)
  ends the look-ahead, since the `if` then tests a new value.

`--count` counts the findings per folder; `--self-test` runs the finder on
the cases in SELF_TEST. Exit status 1 on any finding.
"""
import os
import re
import sys


# Firmware sources: the whole tree but the tests, the simulation, the
# tools and the build folders.
SKIP_DIRS = {'.git', 'test', 'tests', 'sim', 'tools', 'cmake', 'backlight'}
ASSERT = re.compile(r'\bJORV_assert(?:Or)?\s*\(')
IF = re.compile(r'(?:else\s+)?if\s*\(')
NEGATE = {'==': '!=', '!=': '==', '<': '>=', '>=': '<', '>': '<=', '<=': '>'}
SWAP = {'==': '==', '!=': '!=', '<': '>', '>': '<', '<=': '>=', '>=': '<='}
CONSTANTS = {'NULL', 'nullptr', '0', '0u', '0U', 'TRUE', 'FALSE', 'true', 'false'}


def blank(text):
    """The text with comments, strings and character literals blanked out,
    newlines kept (positions and line numbers stay)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            out.append(c + ' ' * (j - i - 1) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def closing(text, i):
    """Index just past the parenthesis that closes the one before i."""
    depth = 1
    while i < len(text) and depth:
        if text[i] == '(':
            depth += 1
        elif text[i] == ')':
            depth -= 1
        i += 1
    return i


def top_level(expr):
    """(index, character) of each character of expr outside brackets."""
    depth = 0
    for i, c in enumerate(expr):
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
        elif depth == 0:
            yield i, c


def top_level_split(expr, op):
    parts, start = [], 0
    for i, _ in top_level(expr):
        if i >= start and expr.startswith(op, i):
            parts.append(expr[start:i])
            start = i + len(op)
    parts.append(expr[start:])
    return [p.strip() for p in parts]


def strip_parens(expr):
    expr = ' '.join(expr.split())
    while expr.startswith('(') and closing(expr, 1) == len(expr):
        expr = expr[1:-1].strip()
    return expr


def comparison(expr):
    """(left, op, right) of a top-level comparison, or None."""
    for i, c in top_level(expr):
        for op in ('==', '!=', '<=', '>='):
            if expr.startswith(op, i):
                return expr[:i], op, expr[i + 2:]
        if c in '<>' and expr[i - 1:i] not in '<>-' and expr[i + 1:i + 2] not in '<>=':
            return expr[:i], c, expr[i + 1:]
    return None


def canon(expr):
    """(atom, truth): the condition as an atom and whether it holds when the
    atom does; a comparison with NULL, 0, TRUE or FALSE is its operand."""
    expr = strip_parens(expr)
    truth = True
    while expr.startswith('!') and not expr.startswith('!='):
        expr = strip_parens(expr[1:])
        truth = not truth
    cmp = comparison(expr)
    if cmp is None:
        return expr, truth
    left, op, right = (strip_parens(cmp[0]), cmp[1], strip_parens(cmp[2]))
    if op in ('==', '!=') and (left in CONSTANTS or right in CONSTANTS):
        value, other = (left, right) if left in CONSTANTS else (right, left)
        holds = value in ('TRUE', 'true')
        if op == '!=':
            holds = not holds
        atom, t = canon(other)
        return atom, (t == holds) == truth
    if op in ('>', '>='):
        left, op, right = right, SWAP[op], left
    if op in ('>=', '!='):
        op, truth = NEGATE[op], not truth
    if op == '<=':
        left, op, right, truth = right, '<', left, not truth
    if op == '==' and right < left:
        left, right = right, left
    return f'{left} {op} {right}', truth


def conjuncts(cond):
    return [c for c in top_level_split(strip_parens(cond), '&&')]


def statement_end(text, i):
    """Index past the statement starting at i, or None for a block or the
    end of one."""
    depth = 0
    while i < len(text):
        c = text[i]
        if c in '({[':
            depth += 1
        elif c in ')]':
            depth -= 1
        elif c == '}' and depth == 0:
            return None
        elif c == '}':
            depth -= 1
        elif c == ';' and depth == 0:
            return i + 1
        i += 1
    return None


def operands(cond):
    """What a condition compares: the operands of its conjuncts, constants
    left out."""
    found = set()
    for c in conjuncts(cond):
        expr = strip_parens(c)
        while expr.startswith('!') and not expr.startswith('!='):
            expr = strip_parens(expr[1:])
        cmp = comparison(expr)
        for side in ([expr] if cmp is None else [cmp[0], cmp[2]]):
            side = strip_parens(side)
            if side and side not in CONSTANTS and not re.fullmatch(r'[0-9][0-9a-fA-FxXuUlL]*', side):
                found.add(side)
    return found


def changes(stmt, names):
    """True when the statement assigns, increments or decrements one of the
    expressions in names."""
    stmt = ' '.join(stmt.split())
    for name in names:
        e = re.escape(name)
        if (re.search(rf'(?<![\w.>]){e}\s*(?:[-+*/%&|^]|<<|>>)?=(?!=)', stmt) or
                re.search(rf'(?<![\w.>]){e}\s*(?:\+\+|--)', stmt) or
                re.search(rf'(?:\+\+|--)\s*{e}(?!\w)', stmt)):
            return True
    return False


def if_conditions_after(text, i, cond='', budget=2):
    """Conditions of the `if`s among the next few statements after index i
    (assertions skipped, at most `budget` other statements, none past one
    that changes what cond compares)."""
    names = operands(cond) if cond else set()
    found = []
    while budget >= 0:
        while i < len(text) and text[i].isspace():
            i += 1
        m = ASSERT.match(text, i)
        if m:
            end = statement_end(text, i)
            if end is None:
                break
            i = end
            continue
        m = IF.match(text, i)
        if m:
            close = closing(text, m.end())
            found.append(text[m.end():close - 1])
            break
        end = statement_end(text, i)
        if end is None or changes(text[i:end], names):
            break
        i = end
        budget -= 1
    return found


def enclosing_if(text, i):
    """Condition of the `if` whose block (or sole statement) holds index i."""
    j = i - 1
    while j >= 0 and text[j].isspace():
        j -= 1
    if j >= 0 and text[j] == '{':
        j -= 1
        while j >= 0 and text[j].isspace():
            j -= 1
    if j < 0 or text[j] != ')':
        return None
    depth, k = 0, j
    while k >= 0:
        if text[k] == ')':
            depth += 1
        elif text[k] == '(':
            depth -= 1
            if depth == 0:
                break
        k -= 1
    head = text[:k].rstrip()
    if not re.search(r'\bif$', head):
        return None
    return text[k + 1:j]


def retested(cond, if_cond, failing_only=False):
    """True when if_cond tests cond (or one of its conjuncts) again; with
    failing_only, only where it tests for the assertion's failure."""
    terms = {canon(c) for c in conjuncts(cond)}
    for part in top_level_split(strip_parens(if_cond), '||'):
        for sub in top_level_split(strip_parens(part), '&&'):
            atom, truth = canon(sub)
            if (atom, not truth) in terms or (not failing_only and (atom, truth) in terms):
                return True
    return False


def findings(path, text):
    code = blank(text)
    for m in ASSERT.finditer(code):
        close = closing(code, m.end())
        cond = code[m.end():close - 1]
        if m.group(0).startswith('JORV_assertOr'):
            cond = top_level_split(cond, ',')[0]
        line = code.count('\n', 0, m.start()) + 1
        if len(conjuncts(cond)) > 1:
            yield path, line, 'joins conditions with &&: one assertion each'
        end = statement_end(code, m.start())
        after = if_conditions_after(code, end, cond) if end is not None else []
        around = enclosing_if(code, m.start())
        if any(retested(cond, c) for c in after) or (around is not None and retested(cond, around, failing_only=True)):
            yield path, line, 'tested again by an if: JORV_assertOr, or the if alone for host input'


def sources(root):
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = sorted(d for d in dirnames if d not in SKIP_DIRS and not d.startswith('build'))
        for name in sorted(filenames):
            if name.endswith(('.cpp', '.h', '.c')):
                yield os.path.relpath(os.path.join(dirpath, name), root)


SELF_TEST = [
    # (code, findings expected)
    ('JORV_assert((NULL != p) && (0u != n));', 1),
    ('JORV_assert((a == b) || (c == d));', 0),
    ('JORV_assert(!((a) && (b)));', 0),
    ('JORV_assertOr((NULL != p) && (0u != n), return -1);', 1),
    ('JORV_assert((NULL != p));\nif (NULL == p) {\n    return -1;\n}', 1),
    ('JORV_assert(n < N);\nJORV_assert(NULL != q);\nif (n >= N) {\n    return;\n}', 1),
    ('JORV_assert((NULL != c));\nif (!ok(h) || (NULL == c)) {\n    return -2;\n}', 1),
    ('JORV_assert((TRUE == valid(h)));\nif (!valid(h)) {\n    return -2;\n}', 1),
    ('JORV_assert(0u != a);\nif (0u != a) {\n    write(a);\n}', 1),
    ('JORV_assert(x);\nint y = 2;\nif (!x) {\n    return;\n}', 1),
    ('if (a < b) {\n    JORV_assert(a >= b);\n    return -1;\n}', 1),
    ('if ((h == h->next) || (h == h->prev)) {\n    JORV_assert((h == h->next));\n}', 0),
    ('JORV_assertOr((NULL != p), return -1);\nif (NULL == q) {\n    return -1;\n}', 0),
    ('JORV_assertOr((NULL != p), return -1);\nif (NULL == p) {\n    return -1;\n}', 1),
    ('JORV_assert((NULL != p));\nfoo(p);\nbar(p);\nbaz(p);\nif (NULL == p) {\n    return;\n}', 0),
    ('JORV_assert(0u != o->cnt);\no->cnt--;\nif (0u == o->cnt) {\n    release(o);\n}', 0),
    ('JORV_assert(n < N);\nn += 2u;\nif (n >= N) {\n    return;\n}', 0),
    ('JORV_assert(0u != o->cnt);\nx->o->cnt--;\nif (0u == o->cnt) {\n    return;\n}', 1),
    ('JORV_assert(a == b);\nc = (a == b);\nif (a != b) {\n    return;\n}', 1),
    ('/* JORV_assert((a) && (b)); */ x = "JORV_assert(a && b)";', 0),
]


def self_test():
    bad = 0
    for code, want in SELF_TEST:
        got = len(list(findings('case', code)))
        if got != want:
            print(f'asserts: self-test: {got} findings, {want} expected, in:\n{code}')
            bad += 1
    return bad


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if '--self-test' in argv:
        return 1 if self_test() else 0
    counting = '--count' in argv
    bad, per_dir = 0, {}
    for path in sources(root):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as fh:
            text = fh.read()
        for p, line, what in findings(path, text):
            key = (os.path.dirname(p), what.split(':')[0])
            per_dir[key] = per_dir.get(key, 0) + 1
            if not counting:
                print(f'{p}:{line}: assertion {what}')
            bad += 1
    if counting:
        for (d, what), n in sorted(per_dir.items()):
            print(f'{n:5d}  {d}: {what}')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))

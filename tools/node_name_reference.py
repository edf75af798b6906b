#!/usr/bin/env python3
"""Writes tests/2d/node_name_reference_data.inc: for every pattern of a table,
which of a fixed list of child names it matches whole, as Python's
re.fullmatch over bytes decides it.

The patterns use the forms on which Python's syntax and ECMAScript's agree
(literals, ".", classes, \\d \\w \\s \\b \\B, groups, alternation, greedy and
lazy quantifiers, "^" "$", back-references, look-ahead and fixed-width
look-behind). Where the two languages give a match different answers they are
kept out: no capturing group stands under a quantifier, inside an
alternative or inside a negative look-around (ECMAScript clears such a group
on each iteration and lets a reference to a group that captured nothing match
the empty text; Python does neither), no name holds a line end (Python's "$"
matches before a final "\\n" and its "." matches "\\r"), and no generated
pattern has "\\B" (Python's never matches the empty name). A hand-written list
comes first; a seeded random grammar adds the rest.

Run with /usr/bin/python3 tools/node_name_reference.py from the repository
root; the output is committed, so the tests do not need Python.
"""

import itertools
import os
import random
import re
import sys

NAMES = [""]
for length in range(1, 5):
    NAMES += ["".join(t) for t in itertools.product("ab", repeat=length)]
NAMES += ["c", "abc", "cab", "abcabc", "aaaaa", "ababab", "a_1", "1a", "42", "_",
          "a b", "ab ab", "a-b", "abcdefghija", "abcdefghijj"]

HAND = [
    # The three of the search-name examples.
    r"(?=a)a.", r"(a)\1", r"(?!b)\w+",
    # Back-references.
    r"(a|b)\1", r"(\w)\1+", r"(a+)b\1", r"(\w)(\w)\2\1", r"(\w+)\1", r"(\w*)\1",
    r"(\w+) \1", r"(\w+)-?\1", r"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)\10",
    r"(ab)(c)?\1", r"((a)b)\2?\1", r"(a+?)(a*)\2", r"(a*?)\1b", r"(.)(?:\1|b)*",
    # Look-ahead.
    r"(?=.*b)\w+", r"(?!.*aa).*", r"(?:(?!ab).)*", r"^(?!a).*$", r"(?=(a+))\1b?",
    r"(?=(a+))a*b\1", r"(?=(a+?))\1*", r"\w+(?=\b)", r"(?=a)(?=.b)\w*", r"(?=)a", r"(?!)a",
    r"(?=(?!b)a)\w*", r"a(?=b|$)\w*", r"(\w)(?=\1)\w+", r"(?!(a)b)\w+", r"(?=(\w))\1*",
    # Look-behind.
    r"\w+(?<=b)", r"(?<!a)b+", r".*(?<=ab)", r"a(?<=(a))\1?", r"(?<=^)a+", r"a*(?<=^a)b",
    r"a(?<=a)(?=b)b", r"(?<=(?=a)a)b", r"a+(?<!aa)b?", r"(\w)\w*(?<=\1)", r"(?<=a)", r"(?<!\w)\w+",
    # The machine that runs in step, on the same table.
    r"[ab]+", r"a{2,3}", r"(?:ab)*", r"\d+", r".*b", r"a*?b+?", r"\b\w+\b", r"a|ab|abc",
    r"[^a]*", r"\s", r"(a|b)*c", r"a{0}b", r"()", r"",
]


def fixed_lookbehind_body(rng):
    """One to three single-character pieces (Python wants a fixed width)."""
    pieces = []
    for _ in range(rng.randint(1, 3)):
        pieces.append(rng.choice(["a", "b", "c", ".", r"\w", "[ab]", "(?:a|b)", r"\d", "^", r"\b"]))
    return "".join(pieces)


def plain_item(rng, depth):
    """An item with no capturing group inside."""
    atom = rng.choice(["a", "b", "c", ".", "[ab]", "[^a]", r"\w", r"\d", " ", "-"])
    if depth < 2 and rng.random() < 0.25:
        branches = ["".join(plain_item(rng, depth + 1) for _ in range(rng.randint(0, 2)))
                    for _ in range(rng.randint(1, 3))]
        atom = "(?:" + "|".join(branches) + ")"
    if rng.random() < 0.45:
        atom += rng.choice(["*", "+", "?", "{1,2}", "{2}", "{0,3}"]) + ("?" if rng.random() < 0.3 else "")
    return atom


def item(rng, groups, closed, depth):
    """An item of the top-level sequence; groups counts the groups opened so
    far, closed lists the numbers of those already closed."""
    roll = rng.random()
    if roll < 0.35:
        return plain_item(rng, depth)
    if roll < 0.5 and depth < 2:
        groups[0] += 1
        number = groups[0]
        body = "".join(item(rng, groups, closed, depth + 1) for _ in range(rng.randint(1, 2)))
        closed.append(number)
        return "(" + body + ")"
    if roll < 0.65 and closed:
        quant = rng.choice(["", "", "*", "+", "?"])
        return "\\" + str(rng.choice(closed)) + quant
    if roll < 0.8:
        kind = rng.choice(["?=", "?!"])
        if kind == "?=" and depth < 2:
            body = "".join(item(rng, groups, closed, depth + 1) for _ in range(rng.randint(1, 2)))
        else:
            body = "".join(plain_item(rng, depth + 1) for _ in range(rng.randint(1, 2)))
            if closed and rng.random() < 0.3:
                body += "\\" + str(rng.choice(closed))
        return "(" + kind + body + ")"
    if roll < 0.93:
        return "(" + rng.choice(["?<=", "?<!"]) + fixed_lookbehind_body(rng) + ")"
    return rng.choice(["^", "$", r"\b"])


def random_pattern(rng):
    groups, closed = [0], []
    return "".join(item(rng, groups, closed, 0) for _ in range(rng.randint(1, 4)))


def c_string(text):
    out = []
    for ch in text:
        if ch in "\\\"":
            out.append("\\" + ch)
        elif ch == "?" and out and out[-1] == "?":
            out.append("\\?")  # no trigraphs
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def main():
    rng = random.Random(20261216)
    patterns, seen = [], set()
    candidates = HAND + [random_pattern(rng) for _ in range(20000)]
    for pattern in candidates:
        if pattern in seen or len(pattern) > 40:
            continue
        try:
            compiled = re.compile(pattern.encode("latin-1"))
        except re.error:
            continue  # a look-behind Python cannot take (not of fixed width)
        seen.add(pattern)
        row = "".join("1" if compiled.fullmatch(n.encode("latin-1")) else "0" for n in NAMES)
        # Most random patterns match no name: a few of those are kept, the
        # rest make room for patterns that tell more.
        if pattern not in HAND and "1" not in row and rng.random() > 0.2:
            continue
        patterns.append((pattern, row))
        if len(patterns) >= len(HAND) + 600:
            break

    out_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "2d",
                            "node_name_reference_data.inc")
    with open(out_path, "w", encoding="ascii") as f:
        f.write("// Generated by tools/node_name_reference.py (Python %d.%d.%d, re.fullmatch over bytes); "
                "do not edit.\n" % sys.version_info[:3])
        f.write("// Row k of a case is '1' when the pattern matches kReferenceNames[k] whole.\n\n")
        f.write("static const char* const kReferenceNames[] = {\n")
        for n in NAMES:
            f.write("    %s,\n" % c_string(n))
        f.write("};\n\n")
        f.write("static const ReferenceCase kReferenceCases[] = {\n")
        for pattern, row in patterns:
            f.write("    {%s, \"%s\"},\n" % (c_string(pattern), row))
        f.write("};\n")
    print("%d patterns, %d names" % (len(patterns), len(NAMES)))


if __name__ == "__main__":
    main()

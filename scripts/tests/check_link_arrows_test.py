#!/usr/bin/env python3
"""The link check on small made-up libraries: what it lets through and what it names.

Usage: check_link_arrows_test.py CC AR NM"""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
_loader = importlib.machinery.SourceFileLoader("check_link_arrows",
                                               os.path.join(HERE, "..", "check-link-arrows"))
_spec = importlib.util.spec_from_loader("check_link_arrows", _loader)
check_link_arrows = importlib.util.module_from_spec(_spec)
_loader.exec_module(check_link_arrows)

CC, AR, NM = "cc", "ar", "nm"


def faults_of(libraries):
    """libraries: name -> (C source, [what it links]); each is built as a static library."""
    with tempfile.TemporaryDirectory() as build:
        graph = []
        for name, (source, links) in libraries.items():
            c_file = os.path.join(build, name + ".c")
            o_file = os.path.join(build, name + ".o")
            a_file = os.path.join(build, "lib" + name + ".a")
            with open(c_file, "w", encoding="utf-8") as f:
                f.write(source)
            subprocess.run([CC, "-c", c_file, "-o", o_file], check=True)
            subprocess.run([AR, "rcs", a_file, o_file], check=True)
            graph.append(f"{name} STATIC_LIBRARY {a_file}: {' '.join(links)}\n")
        with open(os.path.join(build, "link-graph.txt"), "w", encoding="utf-8") as f:
            f.write("".join(graph))
        return check_link_arrows.check(build, NM)


LOW_DEFINES = "int open_help(int c) { return c; }\n"
LOW_USES = "int open_help(int c);\nint low(void) { return open_help(1); }\n"


class LinkArrowsTest(unittest.TestCase):
    def test_a_definition_above_its_user_is_named(self):
        faults = faults_of({
            "low": (LOW_USES, []),
            "high": (LOW_DEFINES + "int low(void);\nint high(void) { return low(); }\n", ["low"]),
        })
        self.assertEqual(faults, ["low: open_help (defined in high)"])

    def test_what_points_down_passes(self):
        cases = {
            "direct": {"low": (LOW_DEFINES, []), "high": (LOW_USES, ["low"])},
            # Linked through a library in between.
            "through": {
                "low": (LOW_DEFINES, []),
                "mid": ("int mid(void) { return 0; }\n", ["low"]),
                "high": (LOW_USES, ["mid"]),
            },
            # Whole-archive links name their library inside the expression.
            "expression": {"low": (LOW_DEFINES, []),
                           "high": (LOW_USES, ["$<LINK_LIBRARY:WHOLE_ARCHIVE,low>"])},
            # Outside libraries (the C library here) are not looked at.
            "outside": {"low": ("#include <string.h>\nunsigned long n(const char* s) { return strlen(s); }\n", [])},
        }
        for what, libraries in cases.items():
            with self.subTest(what):
                self.assertEqual(faults_of(libraries), [])

    def test_peers_may_not_need_each_other(self):
        faults = faults_of({
            "left": (LOW_DEFINES, []),
            "right": (LOW_USES, []),
        })
        self.assertEqual(faults, ["right: open_help (defined in left)"])


if __name__ == "__main__":
    if len(sys.argv) >= 4:
        CC, AR, NM = sys.argv[1:4]
        del sys.argv[1:4]
    unittest.main()

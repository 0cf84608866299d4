#!/usr/bin/env python3
"""The include check on small made-up trees: what it lets through and what it names."""
import importlib.machinery
import importlib.util
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
_loader = importlib.machinery.SourceFileLoader("check_layers", os.path.join(HERE, "..", "check-layers"))
_spec = importlib.util.spec_from_loader("check_layers", _loader)
check_layers = importlib.util.module_from_spec(_spec)
_loader.exec_module(check_layers)

ORDER = """# bottom to top
base
lib/a lib/b
base/testing
app
uses test helpers: rig
rig
"""


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def faults_of(files, order=ORDER):
    with tempfile.TemporaryDirectory() as root:
        make_tree(root, {"cmake/Layers.txt": order, **files})
        return check_layers.check(root)


def includes(*targets):
    return "".join(f'#include "{t}"\n' for t in targets) + "int x;\n"


class CheckLayersTest(unittest.TestCase):
    BASE = {"base/Base.h": "#pragma once\n", "lib/a/A.h": includes("base/Base.h"),
            "lib/b/B.h": "#pragma once\n", "base/testing/Helper.h": includes("lib/a/A.h"),
            "lib/a/tests/Kit.h": "#pragma once\n", "app/App.h": "#pragma once\n"}

    def test_includes_that_point_down_pass(self):
        files = dict(self.BASE)
        files["app/App.cpp"] = includes("app/App.h", "lib/a/A.h", "lib/b/B.h", "base/Base.h", "<vector>")
        files["app/tests/AppTest.cpp"] = includes("app/App.h", "base/testing/Helper.h", "lib/a/tests/Kit.h")
        files["lib/a/tests/ATest.cpp"] = includes("lib/a/A.h", "base/testing/Helper.h", "Kit.h")
        files["lib/a/A.cpp"] = includes("A.h", "../../base/Base.h", "generated/NotInTree.h")
        files["rig/Rig.cpp"] = includes("base/testing/Helper.h", "app/App.h")
        self.assertEqual(faults_of(files), [])

    def test_each_wrong_include_is_named_with_file_and_line(self):
        cases = [
            ("base/Base.cpp", includes("<cstdio>", "app/App.h"), "base/Base.cpp:2:", "above it"),
            ("lib/a/A.cpp", includes("lib/b/B.h"), "lib/a/A.cpp:1:", "peer lib/b"),
            ("app/App.cpp", includes("base/testing/Helper.h"), "app/App.cpp:1:", "test code"),
            ("app/App.cpp", includes("lib/a/tests/Kit.h"), "app/App.cpp:1:", "test code"),
            ("lib/b/tests/BTest.cpp", includes("lib/a/tests/Kit.h"), "lib/b/tests/BTest.cpp:1:",
             "their peer lib/a"),
            ("base/tests/BaseTest.cpp", includes("lib/a/tests/Kit.h"), "base/tests/BaseTest.cpp:1:",
             "above them"),
            ("base/tests/BaseTest.cpp", includes("app/App.h"), "base/tests/BaseTest.cpp:1:", "above it"),
            ("base/testing/Helper.h", includes("app/App.h"), "base/testing/Helper.h:1:", "above it"),
            ("lib/a/A.cpp", includes("../../app/App.h"), "lib/a/A.cpp:1:", "above it"),
        ]
        for path, text, where, why in cases:
            with self.subTest(path=path, text=text):
                files = dict(self.BASE)
                files[path] = text
                faults = faults_of(files)
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(faults[0].startswith(where), faults[0])
                self.assertIn(why, faults[0])

    def test_a_star_stands_for_the_folders_not_listed(self):
        order = "base\nplug/contract\nplug/*\nplug/host\n"
        files = {"base/Base.h": "#pragma once\n", "plug/contract/Api.h": includes("base/Base.h"),
                 "plug/one/One.cpp": includes("plug/contract/Api.h"),
                 "plug/two/Two.cpp": includes("plug/contract/Api.h"),
                 "plug/host/Host.cpp": includes("plug/contract/Api.h", "plug/one/One.cpp")}
        self.assertEqual(faults_of(files, order), [])
        files["plug/two/Two.cpp"] = includes("plug/one/One.cpp")
        files["plug/one/One.cpp"] = includes("plug/host/Host.cpp")
        faults = faults_of(files, order)
        self.assertEqual(len(faults), 2, faults)
        self.assertIn("plug/one/One.cpp:1:", faults[0])
        self.assertIn("above it", faults[0])
        self.assertIn("plug/two/Two.cpp:1:", faults[1])
        self.assertIn("peer plug/one", faults[1])

    def test_a_folder_missing_from_the_order_fails(self):
        files = dict(self.BASE)
        files["extra/Extra.cpp"] = includes("base/Base.h")
        self.assertEqual(faults_of(files), ["extra: holds sources but is not placed in cmake/Layers.txt"])

    def test_a_listed_folder_with_its_own_order_is_a_stack(self):
        order = "base\nlink\napp\n"
        for inner in ("port\nprotocol\ndevice\n", "port -> protocol -> device\n",
                      "port protocol device\n", "link/port\nlink/protocol\nlink/device\n"):
            with self.subTest(inner=inner):
                files = {"base/Base.h": "#pragma once\n", "link/Layers.txt": inner,
                         "link/port/Port.h": includes("base/Base.h"),
                         "link/protocol/Protocol.h": includes("link/port/Port.h"),
                         "link/device/Device.h": includes("link/protocol/Protocol.h"),
                         "link/tests/DeviceTest.cpp": includes("link/device/Device.h"),
                         "app/App.cpp": includes("link/device/Device.h")}
                self.assertEqual(faults_of(files, order), [])
                files["link/protocol/Protocol.cpp"] = includes("link/device/Device.h")
                faults = faults_of(files, order)
                self.assertEqual(len(faults), 1, faults)
                self.assertTrue(faults[0].startswith("link/protocol/Protocol.cpp:1:"), faults[0])

    def test_a_stack_may_name_what_each_layer_includes(self):
        # Two layers side by side on one below them, joined by a third: the ones above the join
        # reach one side through it but may not include the other side themselves.
        inner = ("format:\nport: format\nvirtual: format\ndrivers: format port virtual\n"
                 "device: format port drivers\ntests: format port virtual drivers device\n")
        files = {"base/Base.h": "#pragma once\n", "link/Layers.txt": inner,
                 "link/format/Geometry.h": includes("base/Base.h"),
                 "link/port/Port.h": includes("link/format/Geometry.h"),
                 "link/virtual/Player.h": includes("link/format/Geometry.h"),
                 "link/drivers/Driver.h": includes("link/port/Port.h", "link/virtual/Player.h"),
                 "link/device/Device.h": includes("link/drivers/Driver.h", "link/port/Port.h"),
                 "link/tests/DeviceTest.cpp": includes("link/device/Device.h", "link/virtual/Player.h"),
                 "app/App.cpp": includes("link/device/Device.h")}
        self.assertEqual(faults_of(files, "base\nlink\napp\n"), [])
        files["link/virtual/Player.cpp"] = includes("link/port/Port.h")
        files["link/device/Device.cpp"] = includes("link/virtual/Player.h")
        faults = faults_of(files, "base\nlink\napp\n")
        self.assertEqual([f.split(":")[0] for f in faults],
                         ["link/device/Device.cpp", "link/virtual/Player.cpp"], faults)


if __name__ == "__main__":
    unittest.main()

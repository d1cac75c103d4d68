#!/usr/bin/env python3
"""The kernel image checks and the checksum tool against faults planted in copies
of a built driver: each check must catch its fault and name it.
usage: test_kernel_image_checks.py IMAGE MAP ALLOW_LIST ARCH ENTRY"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, TOOLS)
import peimage  # noqa: E402

IMAGE, MAP, ALLOW, ARCH, ENTRY = sys.argv[1:6] if len(sys.argv) >= 6 else (None,) * 5


def run(tool, *args):
    return subprocess.run([sys.executable, os.path.join(TOOLS, tool), *args], capture_output=True, text=True)


class KernelImageChecks(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp()
        self.image = os.path.join(self.work, "krv5.sys")
        shutil.copy(IMAGE, self.image)
        self.map, self.allow = MAP, ALLOW

    def tearDown(self):
        shutil.rmtree(self.work)

    def check(self):
        return run("check-kernel-image.py", self.image, "--arch", ARCH, "--allow", self.allow, "--map", self.map,
                   "--entry", ENTRY)

    def patch(self, offset, data):
        with open(self.image, "r+b") as f:
            f.seek(offset)
            f.write(data)

    def write(self, name, text):
        path = os.path.join(self.work, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_the_built_image_passes(self):
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_an_import_missing_from_the_allow_list_fails_and_names_itself(self):
        with open(ALLOW) as f:
            lines = [line for line in f if not line.startswith("portcls.sys PcNewPort")]
        self.allow = self.write("allow", "".join(lines))
        result = self.check()
        self.assertEqual(result.returncode, 1)
        self.assertIn("import portcls.sys!PcNewPort is not in the allow-list", result.stdout)

    def test_a_changed_byte_fails_the_checksum_until_the_tool_rewrites_it(self):
        image = peimage.PeImage(open(self.image, "rb").read())
        text = image.sections[0]
        self.patch(text.raw_offset + 5, bytes([image.data[text.raw_offset + 5] ^ 0x5A]))
        result = self.check()
        self.assertEqual(result.returncode, 1)
        self.assertIn("checksum", result.stdout)
        self.assertEqual(run("pe-checksum.py", "--check", self.image).returncode, 1)
        self.assertEqual(run("pe-checksum.py", self.image).returncode, 0)
        self.assertEqual(run("pe-checksum.py", "--check", self.image).returncode, 0)

    def test_a_writable_code_section_fails(self):
        image = peimage.PeImage(open(self.image, "rb").read())
        table = image.optional_offset + struct.unpack_from("<H", image.data, image.pe_offset + 20)[0]
        flags = image.sections[0].flags | peimage.SCN_MEM_WRITE
        self.patch(table + 36, struct.pack("<I", flags))
        run("pe-checksum.py", self.image)
        result = self.check()
        self.assertEqual(result.returncode, 1)
        self.assertIn("section %s is both writable and executable" % image.sections[0].name, result.stdout)

    def test_a_wrong_subsystem_and_entry_point_fail(self):
        image = peimage.PeImage(open(self.image, "rb").read())
        self.patch(image.optional_offset + 68, struct.pack("<H", 2))
        self.patch(image.optional_offset + 16, struct.pack("<I", image.entry_rva + 16))
        run("pe-checksum.py", self.image)
        result = self.check()
        self.assertIn("subsystem 2, expected 1 (native)", result.stdout)
        self.assertIn("entry point at RVA", result.stdout)

    def test_a_static_constructor_in_the_map_fails_and_names_its_object(self):
        with open(MAP) as f:
            text = f.read()
        marker = " *(.ctors)\n"
        self.assertIn(marker, text)
        self.map = self.write("map", text.replace(marker, marker + " .ctors         0x00028458        0x4 Tables.obj\n"))
        result = self.check()
        self.assertEqual(result.returncode, 1)
        self.assertIn("static constructor or destructor in Tables.obj", result.stdout)

    def test_the_checksum_tool_refuses_a_file_that_is_not_an_image(self):
        path = self.write("notes.txt", "not a PE image\n")
        result = run("pe-checksum.py", path)
        self.assertEqual(result.returncode, 2)
        self.assertIn("is not a PE image", result.stderr)
        self.assertEqual(open(path).read(), "not a PE image\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])

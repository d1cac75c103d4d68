"""The archives of make-package.py over a small fake build tree: their file
lists, the INF they carry, and the refusals of a package that is not sound."""

import importlib.util
import os
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "make-package.py")
sys.path.insert(0, os.path.join(HERE, ".."))

import release  # noqa: E402
from inf import Inf  # noqa: E402

spec = importlib.util.spec_from_file_location("make_package", TOOL)
make_package = importlib.util.module_from_spec(spec)
spec.loader.exec_module(make_package)

VERSION = release.project_version()
MACHINE = {"i386": 0x14C, "amd64": 0x8664}


def fake_pe(machine, version):
    """The headers of a PE image of this machine, and fixed version information."""
    pe32plus = machine == "amd64"
    optional_size = 0xF0 if pe32plus else 0xE0
    dos = b"MZ" + b"\0" * 0x3A + struct.pack("<I", 0x40)
    coff = struct.pack("<HHIIIHH", MACHINE[machine], 0, 0, 0, 0, optional_size, 0x22)
    optional = struct.pack("<H", 0x20B if pe32plus else 0x10B) + b"\0" * (optional_size - 2)
    fixed = b""
    if version:
        major, minor, patch, tweak = version
        fixed = struct.pack("<IIII", 0xFEEF04BD, 0x10000, (major << 16) | minor, (patch << 16) | tweak)
    return dos + b"PE\0\0" + coff + optional + b"\0" * 16 + fixed + b"\0" * 64


class Archives(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="krv5-package-test-")
        self.addCleanup(shutil.rmtree, self.work)
        self.build = os.path.join(self.work, "build")
        self.out = os.path.join(self.work, "dist")
        # The fake binaries have nothing to strip: a copying stand-in for strip.
        strip = os.path.join(self.work, "strip")
        with open(strip, "w") as f:
            f.write("#!/bin/sh\n# strip --strip-debug -o OUT IN\ncp \"$4\" \"$3\"\n")
        os.chmod(strip, os.stat(strip).st_mode | stat.S_IEXEC)
        self.platforms = {}
        for name, platform in make_package.PLATFORMS.items():
            self.platforms[name] = make_package.Platform(platform.name, platform.programs_preset,
                                                         platform.kernel_preset, platform.machine, platform.text,
                                                         strip)

    def plant(self, platform, without=(), machine=None, version=VERSION):
        """A build tree holding the platform's package files, but those named in without."""
        for name, kind, built in make_package.PACKAGE_FILES:
            if os.path.basename(name) in without:
                continue
            folder = make_package._bin(self.build, platform, kind)
            os.makedirs(folder, exist_ok=True)
            data = b"RIFF fake wave" if built.endswith(".wav") else fake_pe(machine or platform.machine, version)
            with open(os.path.join(folder, built), "wb") as f:
                f.write(data)

    def make(self, name):
        return make_package.make(self.platforms[name], self.build, self.out, VERSION, "01/31/2024")

    def names(self, path):
        with zipfile.ZipFile(path) as archive:
            return [i.filename for i in archive.infolist()]

    def test_each_platform_holds_its_package(self):
        for name in ("x86", "x64"):
            with self.subTest(name):
                self.plant(self.platforms[name])
                path = self.make(name)
                top = "krv5-%s-%s/" % (release.version_text(VERSION), name)
                self.assertEqual(os.path.join(self.out, top[:-1] + ".zip"), path)
                self.assertEqual([top + n for n in (
                    "krv5.inf", "INSTALL.txt", "krv5.sys", "KRV5Api.dll", "AsioKRV5.dll", "AsioKRV5Cpl.exe",
                    "KRV5Mixer.exe", "KRTest.wav", "tools/krv5ctl.exe", "tools/asiohost.exe")], self.names(path))
                with zipfile.ZipFile(path) as archive:
                    install = archive.read(top + "INSTALL.txt").decode()
                    inf = archive.read(top + "krv5.inf").decode()
                self.assertIn(release.version_text(VERSION), install)
                self.assertIn("\r\n", inf)
                self.assertIn("DriverVer   = 01/31/2024,%s" % release.version_text(VERSION), inf)

    def test_without_the_mixer_its_files_leave_archive_and_inf(self):
        platform = self.platforms["x86"]
        self.plant(platform, without=release.OPTIONAL_FILES)
        path = self.make("x86")
        names = self.names(path)
        self.assertFalse([n for n in names if n.endswith(release.OPTIONAL_FILES)])
        with zipfile.ZipFile(path) as archive:
            inf = Inf(archive.read(names[0]).decode())
        files = {l.key for l in inf.entries("SourceDisksFiles")}
        self.assertEqual({"krv5.sys", "KRV5Api.dll", "AsioKRV5.dll", "AsioKRV5Cpl.exe"}, files)

    def test_a_package_that_is_not_sound_is_refused_and_nothing_written(self):
        x86 = self.platforms["x86"]
        cases = [
            ("a library missing", dict(without=("AsioKRV5.dll",)), "AsioKRV5.dll (build the win32 preset)"),
            ("the driver missing", dict(without=("krv5.sys",)), "krv5.sys (build the kernel-x86 preset)"),
            ("binaries of the other platform", dict(machine="amd64"), "is built for amd64, the x86 package needs i386"),
            ("binaries of another version", dict(version=(0, 9, 0, 0)), "carries version 0.9.0.0"),
            ("binaries without a version", dict(version=None), "carries version none"),
        ]
        for name, planting, expected in cases:
            with self.subTest(name):
                shutil.rmtree(self.build, ignore_errors=True)
                self.plant(x86, **planting)
                with self.assertRaises(make_package.PackageError) as raised:
                    self.make("x86")
                self.assertIn(expected, str(raised.exception))
                self.assertFalse(os.path.exists(self.out))

    def test_command_line(self):
        def run(*args):
            return subprocess.run([sys.executable, TOOL] + list(args), stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        help = run("--help")
        self.assertEqual(0, help.returncode)
        self.assertIn("krv5-VERSION-x86.zip", help.stdout)
        self.assertEqual(2, run("--platform", "arm").returncode)
        empty = run("--build-root", os.path.join(self.work, "nothing"), "--out", self.out, "--platform", "x64")
        self.assertEqual(1, empty.returncode)
        self.assertIn("make-package: missing for the x64 package:", empty.stderr)
        self.assertIn("build the win64 preset", empty.stderr)


if __name__ == "__main__":
    unittest.main()

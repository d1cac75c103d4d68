#!/usr/bin/env python3
"""Makes the installable archives of the package from built presets:

  dist/krv5-VERSION-x86.zip  from the win32 and kernel-x86 presets
  dist/krv5-VERSION-x64.zip  from the win64 and kernel-x64 presets

each with krv5.sys, krv5.inf, the DLLs and programs, KRTest.wav (when built),
INSTALL.txt and the tools. Before writing an archive it checks what goes in:
every binary is a PE image of the archive's machine carrying the project's
version, and the INF passes its checks against the files the archive holds.
Standard library only."""

import argparse
import os
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "pe"))

import checks  # noqa: E402
import release  # noqa: E402
from inf import Inf  # noqa: E402
from peimage import MACHINES, PeError, PeImage  # noqa: E402


class Platform:
    def __init__(self, name, programs_preset, kernel_preset, machine, text, strip):
        self.name, self.programs_preset, self.kernel_preset = name, programs_preset, kernel_preset
        self.machine, self.text, self.strip = machine, text, strip


PLATFORMS = {
    "x86": Platform("x86", "win32", "kernel-x86", "i386", "32-bit Windows (x86)", "i686-w64-mingw32-strip"),
    "x64": Platform("x64", "win64", "kernel-x64", "amd64", "64-bit Windows (x64)", "x86_64-w64-mingw32-strip"),
}
# (name in the archive, preset kind, name in the preset's bin folder)
PACKAGE_FILES = [
    ("krv5.sys", "kernel", "krv5.sys"),
    ("KRV5Api.dll", "programs", "KRV5Api.dll"),
    ("AsioKRV5.dll", "programs", "AsioKRV5.dll"),
    ("AsioKRV5Cpl.exe", "programs", "AsioKRV5Cpl.exe"),
    ("KRV5Mixer.exe", "programs", "KRV5Mixer.exe"),
    ("KRTest.wav", "programs", "KRTest.wav"),
    ("tools/krv5ctl.exe", "programs", "krv5ctl.exe"),
    ("tools/asiohost.exe", "programs", "asiohost.exe"),
]
BUILD_TARGETS = {"programs": ["package_binaries", "asiohost"], "kernel": []}


class PackageError(Exception):
    pass


def _bin(build_root, platform, kind):
    preset = platform.programs_preset if kind == "programs" else platform.kernel_preset
    return os.path.join(build_root, preset, "bin")


def gather(build_root, platform):
    """(archive name, path) of every file of the platform's package that is built;
    a missing file that the package cannot do without is an error."""
    found, missing = [], []
    for name, kind, built in PACKAGE_FILES:
        path = os.path.join(_bin(build_root, platform, kind), built)
        if os.path.isfile(path):
            found.append((name, path))
        elif os.path.basename(name) not in release.OPTIONAL_FILES:
            preset = platform.programs_preset if kind == "programs" else platform.kernel_preset
            missing.append("%s (build the %s preset)" % (path, preset))
    if missing:
        raise PackageError("missing for the %s package: %s" % (platform.name, "; ".join(missing)))
    return found


def check_binary(name, data, platform, version):
    """Texts naming what is wrong with one binary of the archive."""
    if not name.lower().endswith((".sys", ".dll", ".exe")):
        return []
    try:
        image = PeImage(data)
    except PeError as error:
        return ["%s is not a PE image: %s" % (name, error)]
    errors = []
    machine = MACHINES.get(image.machine, "machine 0x%x" % image.machine)
    if machine != platform.machine:
        errors.append("%s is built for %s, the %s package needs %s" % (name, machine, platform.name, platform.machine))
    found = release.file_version(data)
    if found != version:
        errors.append("%s carries version %s, the project's is %s" % (
            name, release.version_text(found) if found else "none", release.version_text(version)))
    return errors


def _release_bytes(name, path, platform, work):
    """The file as it ships: programs and libraries without their debugging
    information (the presets build with it). krv5.sys is left as built: it is
    already stripped, and its checksum covers every byte."""
    if not name.lower().endswith((".dll", ".exe")):
        with open(path, "rb") as f:
            return f.read()
    stripped = os.path.join(work, os.path.basename(name))
    try:
        result = subprocess.run([platform.strip, "--strip-debug", "-o", stripped, path],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    except OSError as error:
        raise PackageError("cannot run %s: %s" % (platform.strip, error))
    if result.returncode != 0:
        raise PackageError("%s %s failed: %s" % (platform.strip, path, result.stdout.strip()))
    with open(stripped, "rb") as f:
        return f.read()


def archive_contents(files, platform, version, date):
    """(name, bytes) of everything the archive holds, in its order."""
    with tempfile.TemporaryDirectory() as work:
        contents = [(name, _release_bytes(name, path, platform, work)) for name, path in files]
    present = {os.path.basename(name) for name, _ in contents}
    inf = release.render_inf(release.read_template(), version, date, present)
    with open(release.INSTALL_TEMPLATE, encoding="utf-8") as f:
        install = (f.read().replace("@KRV5_VERSION@", release.version_text(version))
                   .replace("@KRV5_PLATFORM_TEXT@", platform.text))
    # Windows' own tools read these two; they get Windows line ends.
    contents.insert(0, ("krv5.inf", inf.replace("\r\n", "\n").replace("\n", "\r\n").encode("utf-8")))
    contents.insert(1, ("INSTALL.txt", install.replace("\n", "\r\n").encode("utf-8")))
    return contents


def check_contents(contents, platform, version, root=release.ROOT):
    errors = []
    by_name = dict(contents)
    for name, data in contents:
        errors += check_binary(name, data, platform, version)
    inf_text = by_name["krv5.inf"].decode("utf-8")
    errors += ["krv5.inf: " + e for e in checks.check_text(inf_text, root)]
    inf = Inf(inf_text)
    for line in inf.entries("SourceDisksFiles"):
        if line.key and line.key not in by_name:
            errors.append("krv5.inf installs %s, which the archive lacks" % line.key)
    return errors


def write_archive(path, top, contents):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    partial = path + ".partial"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in contents:
            info = zipfile.ZipInfo("%s/%s" % (top, name), date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            archive.writestr(info, data)
    os.replace(partial, path)


def build(root, platform):
    for kind, preset in (("programs", platform.programs_preset), ("kernel", platform.kernel_preset)):
        command = ["cmake", "--build", "--preset", preset, "-j2"]
        for target in BUILD_TARGETS[kind]:
            command += ["--target", target]
        print("make-package: " + " ".join(command), flush=True)
        if subprocess.call(command, cwd=root) != 0:
            raise PackageError("building the %s preset failed" % preset)


def make(platform, build_root, out_dir, version, date):
    files = gather(build_root, platform)
    contents = archive_contents(files, platform, version, date)
    errors = check_contents(contents, platform, version)
    if errors:
        raise PackageError("the %s package is not sound:\n  %s" % (platform.name, "\n  ".join(errors)))
    top = "krv5-%s-%s" % (release.version_text(version), platform.name)
    path = os.path.join(out_dir, top + ".zip")
    write_archive(path, top, contents)
    return path


def list_archive(path):
    with zipfile.ZipFile(path) as archive:
        return [(info.filename, info.file_size) for info in archive.infolist()]


def main(argv):
    parser = argparse.ArgumentParser(
        description="Make dist/krv5-VERSION-x86.zip (win32 + kernel-x86 presets) and "
                    "dist/krv5-VERSION-x64.zip (win64 + kernel-x64 presets) from built presets.",
        epilog="The mixer program and KRTest.wav go in when their builds exist; every other file must be built.")
    parser.add_argument("--platform", choices=("x86", "x64", "all"), default="all",
                        help="which archive to make (default: both)")
    parser.add_argument("--build-root", default=os.path.join(release.ROOT, "build"),
                        help="the folder holding the presets' build folders (default: build/ of this tree)")
    parser.add_argument("--out", default=os.path.join(release.ROOT, "dist"),
                        help="where the archives go (default: dist/ of this tree)")
    parser.add_argument("--build", action="store_true",
                        help="build the presets' package targets first (they must be configured)")
    parser.add_argument("--list", action="store_true", help="print each archive's file list")
    args = parser.parse_args(argv)
    names = ["x86", "x64"] if args.platform == "all" else [args.platform]
    try:
        version = release.project_version()
        date = release.driver_date()
        for name in names:
            platform = PLATFORMS[name]
            if args.build:
                build(release.ROOT, platform)
            path = make(platform, args.build_root, args.out, version, date)
            print("make-package: wrote %s" % os.path.relpath(path))
            if args.list:
                for entry, size in list_archive(path):
                    print("  %10d  %s" % (size, entry))
    except (OSError, PackageError, release.ReleaseError) as error:
        print("make-package: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

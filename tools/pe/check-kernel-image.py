#!/usr/bin/env python3
"""Checks a kernel-mode driver image as the kernel's loader and a reviewer would:
machine, native subsystem, entry point at the driver's entry routine, relocations
kept, imports only from the allowed modules and allow-listed functions, no section
both writable and executable, a valid checksum, and (from the link map) no static
constructors, which no runtime would run. Prints every failure; exit 1 if any."""

import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peimage  # noqa: E402

MODULES = {"ntoskrnl.exe", "hal.dll", "portcls.sys", "ks.sys"}
ARCH_MACHINE = {"x86": "i386", "x64": "amd64"}


def read_allow_list(path, arch):
    allowed = set()
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) not in (2, 3) or (len(words) == 3 and words[2] not in ARCH_MACHINE):
                raise ValueError("%s:%d: expected 'module function [x86|x64]'" % (path, number))
            if len(words) == 2 or words[2] == arch:
                allowed.add((words[0].lower(), words[1]))
    return allowed


def map_symbol_address(map_text, symbol):
    match = re.search(r"^\s+0x([0-9a-f]+)\s+%s\s*$" % re.escape(symbol), map_text, re.M)
    return int(match.group(1), 16) if match else None


def static_constructors(map_text):
    """Objects that put entries in the constructor or destructor lists."""
    found = re.findall(r"^ \.(?:ctors|dtors|init_array|fini_array|CRT\$X\w*)\S*\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S+)",
                       map_text, re.M)
    return sorted({obj for size, obj in found if int(size, 16)})


def check(image, arch, allowed, map_text, entry_symbol):
    failures = []
    if peimage.MACHINES.get(image.machine) != ARCH_MACHINE[arch]:
        failures.append("machine 0x%x, expected %s" % (image.machine, ARCH_MACHINE[arch]))
    if image.subsystem != 1:
        failures.append("subsystem %d, expected 1 (native)" % image.subsystem)
    if image.characteristics & peimage.FILE_DLL:
        failures.append("the image is marked as a DLL")
    if image.characteristics & peimage.FILE_RELOCS_STRIPPED or not image.directories[5][1]:
        failures.append("no base relocations: the kernel could not load the image at another address")
    if image.section_alignment != 0x1000:
        failures.append("section alignment 0x%x, expected a page (0x1000)" % image.section_alignment)
    entry = map_symbol_address(map_text, entry_symbol)
    if entry is None:
        failures.append("the link map names no %s" % entry_symbol)
    elif image.entry_rva != entry - image.image_base:
        failures.append("entry point at RVA 0x%x, %s is at 0x%x" % (image.entry_rva, entry_symbol,
                                                                   entry - image.image_base))
    for section in image.sections:
        if section.flags & peimage.SCN_MEM_WRITE and section.flags & (peimage.SCN_MEM_EXECUTE | peimage.SCN_CNT_CODE):
            failures.append("section %s is both writable and executable" % section.name)
    for dll, name in image.imports():
        if dll.lower() not in MODULES:
            failures.append("import %s!%s: module not allowed" % (dll, name))
        elif (dll.lower(), name) not in allowed:
            failures.append("import %s!%s is not in the allow-list" % (dll, name))
    computed = peimage.checksum(image.data, image.checksum_offset)
    if computed != image.checksum:
        failures.append("checksum 0x%08x, computed 0x%08x" % (image.checksum, computed))
    for obj in static_constructors(map_text):
        failures.append("static constructor or destructor in %s (nothing runs them in the kernel)" % obj)
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("image", help="the driver image (.sys)")
    parser.add_argument("--arch", required=True, choices=sorted(ARCH_MACHINE))
    parser.add_argument("--allow", required=True, help="allow-list of imports")
    parser.add_argument("--map", required=True, help="the linker's map of the image")
    parser.add_argument("--entry", default="DriverEntry", help="entry symbol as the map names it")
    args = parser.parse_args()
    try:
        with open(args.image, "rb") as f:
            image = peimage.PeImage(f.read())
        with open(args.map) as f:
            map_text = f.read()
        allowed = read_allow_list(args.allow, args.arch)
    except OSError as error:
        print("check-kernel-image: %s: %s" % (error.filename, error.strerror), file=sys.stderr)
        return 2
    except (peimage.PeError, ValueError) as error:
        print("check-kernel-image: %s" % error, file=sys.stderr)
        return 2
    failures = check(image, args.arch, allowed, map_text, args.entry)
    for failure in failures:
        print("%s: %s" % (args.image, failure))
    if not failures:
        print("%s: %s kernel image, %d imports, all checks passed" % (args.image, args.arch, len(image.imports())))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

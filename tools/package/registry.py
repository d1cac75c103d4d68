#!/usr/bin/env python3
"""The registry entries that krv5.inf makes for programs (the ASIO driver's COM
class and ASIO entry, the mixer's App Paths key: its AddReg entries under HKCR and
HKLM\\SOFTWARE), written as a .reg file for a folder that holds the programs. The
Wine prefix's set-up imports it, so the prefix gets exactly what an installation
of the INF gives a Windows machine. Standard library only."""

import argparse
import sys

from inf import Inf, InfError
import release

ROOTS = {"HKCR": "HKEY_CLASSES_ROOT", "HKLM": "HKEY_LOCAL_MACHINE"}
FLG_ADDREG_KEYONLY = 0x10


class Entry:
    def __init__(self, root, key, name, data):
        self.root, self.key, self.name, self.data = root, key, name, data

    def full_key(self):
        return "%s\\%s" % (ROOTS[self.root], self.key)

    def __eq__(self, other):
        return vars(self) == vars(other)

    def __repr__(self):
        return "Entry(%r, %r, %r, %r)" % (self.root, self.key, self.name, self.data)


def _program_folder(inf):
    """%dirid%\\subdir of the folder the programs are copied to."""
    for line in inf.entries("DestinationDirs"):
        if line.key and line.key.lower() == "krv5.files.programs":
            dirid, subdir = (line.fields + [""])[:2]
            return "%%%s%%\\%s" % (dirid, subdir) if subdir else "%%%s%%" % dirid
    raise InfError("[DestinationDirs] names no folder for KRV5.Files.Programs")


def _for_programs(root, key):
    return root == "HKCR" or (root == "HKLM" and key.lower().startswith("software\\"))


def program_entries(inf, platform="NTamd64", folder=None):
    """The INF's program registrations of one platform's installation, in the
    order the INF makes them, with the programs' folder replaced by `folder`."""
    installs = [line.fields[0] for models in inf.entries("Manufacturer")
                for line in inf.entries("%s.%s" % (models.fields[0], platform)) if line.fields]
    if not installs:
        raise InfError("no models for the %s platform" % platform)
    install = "%s.%s" % (installs[0], platform)
    program_folder = _program_folder(inf)
    entries = []
    for section in inf.directive(install, "AddReg"):
        for line in inf.entries(section):
            root, key, name, flags, data = (line.fields + [""] * 5)[:5]
            root = root.upper()
            if not _for_programs(root, key):
                continue
            if flags and int(flags, 0) & ~FLG_ADDREG_KEYONLY:
                raise InfError("[%s] line %d: only text values are mirrored, not flags %s" % (
                    section, line.number, flags))
            if folder is not None:
                data = data.replace(program_folder, folder)
            if folder is not None and "%" in data:
                raise InfError("[%s] line %d: %r names a folder other than the programs'" % (
                    section, line.number, data))
            entry = Entry(root, key, None if flags else name, None if flags else data)
            entries.append(entry)
    return entries


def _reg_string(text):
    return '"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def reg_file(entries, remove=False):
    """A .reg file (as `reg import` reads it) that makes the entries, or with
    `remove` deletes their keys (the outermost of each family)."""
    out = ["Windows Registry Editor Version 5.00", ""]
    keys = []
    for entry in entries:
        if entry.full_key() not in keys:
            keys.append(entry.full_key())
    if remove:
        outermost = [k for k in keys if not any(k.lower().startswith(o.lower() + "\\") for o in keys if o != k)]
        for key in outermost:
            out += ["[-%s]" % key, ""]
    else:
        for key in keys:
            out.append("[%s]" % key)
            for entry in entries:
                if entry.full_key() == key and entry.name is not None:
                    name = "@" if entry.name == "" else _reg_string(entry.name)
                    out.append("%s=%s" % (name, _reg_string(entry.data)))
            out.append("")
    return "\r\n".join(out) + "\r\n"


def main(argv):
    parser = argparse.ArgumentParser(
        description="Write the program registrations of krv5.inf as a .reg file for a folder holding the programs.")
    parser.add_argument("--inf", default=release.INF_TEMPLATE, help="the INF (default: the tree's package/krv5.inf.in)")
    parser.add_argument("--platform", default="NTamd64", choices=("NTx86", "NTamd64"),
                        help="whose installation to mirror (default: NTamd64)")
    parser.add_argument("--folder", help="the Windows path of the programs' folder (needed unless --remove)")
    parser.add_argument("--remove", action="store_true", help="write the deletion of the keys instead")
    parser.add_argument("--keys", action="store_true", help="list the keys instead of writing the .reg file")
    args = parser.parse_args(argv)
    if not args.remove and not args.keys and not args.folder:
        parser.error("--folder is needed to write the registrations")
    try:
        with open(args.inf, encoding="utf-8") as f:
            inf = Inf(f.read())
        entries = program_entries(inf, args.platform, args.folder)
    except (OSError, InfError) as error:
        print("registry: %s: %s" % (args.inf, error), file=sys.stderr)
        return 1
    if args.keys:
        for key in dict.fromkeys(e.full_key() for e in entries):
            print(key)
    else:
        sys.stdout.write(reg_file(entries, args.remove))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

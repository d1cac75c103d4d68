"""Checks of krv5.inf against itself and against the sources it must agree with:
the board table (common/BoardModels.h), the pin name table (common/PinNames.h),
the driver's own name identifiers (driver/topology/MiniportTopology.h), the
ASIO driver's class (asio/AsioInterface.h) and the mixer device's name that the
mixer program opens (mixer/model/win32/WindowsCardModel.h). Each check returns
texts naming what is wrong; an empty list means the INF is sound. Standard library only."""

import os
import re

from inf import Inf, InfError

MEDIA_CLASS = "{4d36e96c-e325-11ce-bfc1-08002be10318}"
DECORATIONS = ("NTx86", "NTamd64")
KSCATEGORY = {
    "AUDIO": "{6994AD04-93EF-11D0-A3CC-00A0C9223196}",
    "RENDER": "{65E8773E-8F56-11D0-A3B9-00A0C9223196}",
    "CAPTURE": "{65E8773D-8F56-11D0-A3B9-00A0C9223196}",
    "TOPOLOGY": "{DDA54A40-1E4C-11D1-A050-405705C10000}",
}
PROXY_CLSID = "{17CCA71B-ECD7-11D0-B908-00A0C9223196}"
# The subdevices the driver registers (by these names) and the categories each
# is: the wave filter renders and captures, the topology filter is the mixer.
SUBDEVICE_CATEGORIES = {
    "Wave": {"AUDIO", "RENDER", "CAPTURE"},
    "Topology": {"AUDIO", "TOPOLOGY"},
}
MEDIA_CATEGORIES = "system\\currentcontrolset\\control\\mediacategories\\"
PCI_ID = "PCI\\VEN_1412&DEV_1724&SUBSYS_%08X"


# ---------------------------------------------------------------- the sources

def _read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as f:
        return f.read()


def _guid(values):
    """{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} of the 11 numbers of a GUID's value list."""
    n = [int(v, 16) for v in values]
    return "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}" % tuple(n)


_HEX = r"0x([0-9A-Fa-f]+)"
_GUID_LIST = r"\{\s*" + r"\s*,\s*".join([_HEX] * 3) + r"\s*,\s*\{\s*" + r"\s*,\s*".join([_HEX] * 8) + r"\s*\}\s*\}"


class Facts:
    """What the INF must agree with, read from the tree's sources."""

    def __init__(self, root):
        boards = _read(root, "common/BoardModels.h")
        self.boards = [(int(sub, 16), name) for sub, name in
                       re.findall(r"BoardModel\s+k\w+\s*=\s*\{\s*0x[0-9A-Fa-f]+\s*,\s*0x([0-9A-Fa-f]+)\s*,\s*\"([^\"]+)\"",
                                  boards)]
        pins = _read(root, "common/PinNames.h")
        self.pin_names = {_guid(m[:11]): m[12] for m in
                          re.findall(_GUID_LIST + r"\s*,\s*\"([^\"]*)\"\s*,\s*\"([^\"]*)\"", pins)}
        topology = _read(root, "driver/topology/MiniportTopology.h")
        self.own_names = {_guid(m[1:]): m[0] for m in
                          re.findall(r"DEFINE_GUID\(\s*(KRV5NAME_\w+)" + r"\s*,\s*".join([""] + [_HEX] * 11) + r"\s*\)",
                                     topology)}
        asio = _read(root, "asio/AsioInterface.h")
        clsid = re.search(r"CLSID_\w+\s*=\s*" + _GUID_LIST, asio) or re.search(_GUID_LIST, asio)
        self.asio_clsid = _guid(clsid.groups()) if clsid else None
        name = re.search(r"kAsioDriverName\[\]\s*=\s*\"([^\"]+)\"", asio)
        self.asio_name = name.group(1) if name else None
        mixer = re.search(r"kCardMixerDevice\[\]\s*=\s*\"([^\"]+)\"",
                          _read(root, "mixer/model/win32/WindowsCardModel.h"))
        self.mixer_device = mixer.group(1) if mixer else None
        for what, value in (("board models", self.boards), ("pin names", self.pin_names),
                            ("own name identifiers", self.own_names), ("ASIO class", self.asio_clsid),
                            ("ASIO driver name", self.asio_name), ("mixer device name", self.mixer_device)):
            if not value:
                raise InfError("found no %s in the sources under %s" % (what, root))


# ---------------------------------------------------------------- structure

def _install_sections(inf):
    """(decoration, DDInstall section name) of every model line."""
    found = []
    for line in inf.entries("Manufacturer"):
        if not line.fields:
            continue
        models, decorations = line.fields[0], line.fields[1:]
        for decoration in decorations:
            for model in inf.entries("%s.%s" % (models, decoration)):
                if model.fields:
                    found.append((decoration, "%s.%s" % (model.fields[0], decoration)))
    return sorted(set(found))


def _referenced(inf):
    """(section, where it is referenced) of every section the INF's directives name."""
    refs = [("Version", "the file"), ("Strings", "the file"), ("SourceDisksNames", "the file"),
            ("SourceDisksFiles", "the file"), ("DestinationDirs", "the file"), ("Manufacturer", "the file")]
    for line in inf.entries("Manufacturer"):
        for decoration in line.fields[1:]:
            refs.append(("%s.%s" % (line.fields[0], decoration), "[Manufacturer]"))
    for _, install in _install_sections(inf):
        refs.append((install, "a model line"))
        for suffix in (".Services", ".Interfaces"):
            refs.append((install + suffix, "[%s]" % install))
        for directive in ("CopyFiles", "AddReg"):
            for name in inf.directive(install, directive):
                if not name.startswith("@"):
                    refs.append((name, "%s= of [%s]" % (directive, install)))
        for line in inf.entries(install + ".Services", "AddService"):
            if len(line.fields) > 2:
                refs.append((line.fields[2], "AddService of [%s.Services]" % install))
        for line in inf.entries(install + ".Interfaces", "AddInterface"):
            if len(line.fields) > 2 and line.fields[2]:
                interface = line.fields[2]
                refs.append((interface, "AddInterface of [%s.Interfaces]" % install))
                for name in inf.directive(interface, "AddReg"):
                    refs.append((name, "AddReg= of [%s]" % interface))
    return refs


def check_structure(inf):
    errors = []
    referenced = _referenced(inf)
    for name, where in referenced:
        if not inf.has(name):
            errors.append("section [%s], named by %s, does not exist" % (name, where))
    named = {name.lower() for name, _ in referenced}
    for section in inf.order:
        if section.name.lower() not in named:
            errors.append("section [%s] (line %d) is named by nothing" % (section.name, section.number))
    for section in inf.order:
        for line in section.lines:
            for text in ([line.key] if line.key else []) + line.fields:
                for token in inf.tokens(text):
                    if token.lower() not in inf.strings:
                        errors.append("[%s] line %d: no string %%%s%%" % (section.name, line.number, token))
    decorations = {d for d, _ in _install_sections(inf)}
    for decoration in DECORATIONS:
        if decoration not in decorations:
            errors.append("no models for the %s platform" % decoration)
    return errors


def check_version(inf):
    errors = []
    expected = {"Signature": "$Windows NT$", "Class": "MEDIA"}
    for key, value in expected.items():
        if inf.value("Version", key) != value:
            errors.append("[Version] %s is %r, expected %r" % (key, inf.value("Version", key), value))
    if (inf.value("Version", "ClassGUID") or "").lower() != MEDIA_CLASS:
        errors.append("[Version] ClassGUID is not the MEDIA class %s" % MEDIA_CLASS)
    for key in ("Provider", "CatalogFile"):
        if not inf.value("Version", key):
            errors.append("[Version] has no %s" % key)
    driver_ver = inf.value("Version", "DriverVer") or ""
    if not re.fullmatch(r"\d\d/\d\d/\d{4},\d+\.\d+\.\d+\.\d+", driver_ver):
        errors.append("[Version] DriverVer %r is not mm/dd/yyyy,a.b.c.d" % driver_ver)
    return errors


def check_files(inf):
    """Every file a CopyFiles section names is in [SourceDisksFiles] on a disk of
    [SourceDisksNames] and the other way round, and every CopyFiles section has a
    destination of its own."""
    errors = []
    disks = {line.key for line in inf.entries("SourceDisksNames") if line.key}
    sources, names = {}, {}
    for line in inf.entries("SourceDisksFiles"):
        if line.key:
            sources[line.key.lower()] = line.fields[0] if line.fields else ""
            names[line.key.lower()] = line.key
    destinations = {line.key.lower() for line in inf.entries("DestinationDirs") if line.key}
    copied = set()
    for _, install in _install_sections(inf):
        for name in inf.directive(install, "CopyFiles"):
            files = [name[1:]] if name.startswith("@") else [
                line.fields[0] for line in inf.entries(name) if line.fields and line.fields[0]]
            # Each its own: the default (the drivers folder) is no place for programs.
            if not name.startswith("@") and name.lower() not in destinations:
                errors.append("CopyFiles section [%s] has no destination in [DestinationDirs]" % name)
            for file in files:
                copied.add(file.lower())
                if file.lower() not in sources:
                    errors.append("%s (CopyFiles [%s]) is not in [SourceDisksFiles]" % (file, name))
                elif sources[file.lower()] not in disks:
                    errors.append("%s is on disk %r, which [SourceDisksNames] lacks" % (file, sources[file.lower()]))
    for file in sources:
        if file not in copied:
            errors.append("%s is in [SourceDisksFiles] but no CopyFiles section installs it" % names[file])
    return errors


def check_platforms_agree(inf):
    """The x86 and amd64 installations do the same."""
    errors = []
    installs = {}
    for decoration, install in _install_sections(inf):
        installs.setdefault(decoration, set()).add(install[:-len(decoration) - 1])
    bases = set().union(*installs.values()) if installs else set()
    for base in sorted(bases):
        variants = {}
        for decoration in DECORATIONS:
            for suffix in ("", ".Services", ".Interfaces"):
                lines = inf.entries("%s.%s%s" % (base, decoration, suffix))
                variants.setdefault(suffix, {})[decoration] = [(l.key, l.fields) for l in lines]
        for suffix, by_decoration in variants.items():
            if len({repr(v) for v in by_decoration.values()}) > 1:
                errors.append("[%s.<platform>%s] differs between %s" % (base, suffix, " and ".join(DECORATIONS)))
    return errors


# ---------------------------------------------------------------- agreement with the sources

def check_models(inf, facts):
    errors = []
    expected = sorted((PCI_ID % subsystem, name) for subsystem, name in facts.boards)
    for line in inf.entries("Manufacturer"):
        for decoration in line.fields[1:]:
            found = sorted((f.upper(), model.key) for model in inf.entries("%s.%s" % (line.fields[0], decoration))
                           for f in model.fields[1:])
            if found != expected:
                errors.append("models for %s are %s, the board table gives %s" % (decoration, found, expected))
    return errors


def _add_reg(inf, install):
    """(root, subkey, value name, flags, data) of every AddReg entry of a DDInstall section."""
    found = []
    for name in inf.directive(install, "AddReg"):
        for line in inf.entries(name):
            fields = line.fields + [""] * (5 - len(line.fields))
            found.append((fields[0].upper(), fields[1], fields[2], fields[3], ",".join(fields[4:]) if len(
                line.fields) > 4 else ""))
    return found


def check_interfaces(inf, facts):
    errors = []
    for _, install in _install_sections(inf):
        categories = {}
        for line in inf.entries(install + ".Interfaces", "AddInterface"):
            fields = line.fields + [""] * 3
            category = next((k for k, v in KSCATEGORY.items() if v.lower() == fields[0].lower()), fields[0])
            categories.setdefault(fields[1], set()).add(category)
            entries = [(e.fields + ["", "", "", "", ""])[:5] for name in inf.directive(fields[2], "AddReg")
                       for e in inf.entries(name)]
            values = {(e[0].upper(), e[2].lower()): e[4] for e in entries}
            if values.get(("HKR", "clsid"), "").upper() != PROXY_CLSID:
                errors.append("interface %s of [%s] does not name the KS proxy as its CLSID" % (fields[1], install))
            # The audio stack names the card's wave and mixer devices after it.
            if values.get(("HKR", "friendlyname")) != facts.mixer_device:
                errors.append("interface %s of [%s] is named %r, the mixer program opens %r" % (
                    fields[1], install, values.get(("HKR", "friendlyname")), facts.mixer_device))
        if categories != SUBDEVICE_CATEGORIES:
            errors.append("[%s.Interfaces] registers %s, the subdevices are %s" % (
                install, sorted((k, sorted(v)) for k, v in categories.items()),
                sorted((k, sorted(v)) for k, v in SUBDEVICE_CATEGORIES.items())))
    return errors


def check_service(inf):
    errors = []
    for _, install in _install_sections(inf):
        services = inf.entries(install + ".Services", "AddService")
        if len(services) != 1 or services[0].fields[0].lower() != "krv5" or services[0].fields[1] != "0x00000002":
            errors.append("[%s.Services] must add the one service krv5 as the device's function driver" % install)
            continue
        section = services[0].fields[2]
        expected = {"ServiceType": "1", "StartType": "3", "ServiceBinary": "%12%\\krv5.sys"}
        for key, value in expected.items():
            if inf.value(section, key) != value:
                errors.append("[%s] %s is %r, expected %r" % (section, key, inf.value(section, key), value))
    return errors


def check_driver_registry(inf, facts):
    """The audio registrations, the settings key and the display texts of the
    driver's own names (the pins' texts those of the pin name table)."""
    errors = []
    for _, install in _install_sections(inf):
        if [n.lower() for n in inf.directive(install, "Include")] != ["ks.inf", "wdmaudio.inf"]:
            errors.append("[%s] does not include ks.inf and wdmaudio.inf" % install)
        if [n.lower() for n in inf.directive(install, "Needs")] != ["ks.registration", "wdmaudio.registration"]:
            errors.append("[%s] does not need KS.Registration and WDMAUDIO.Registration" % install)
        entries = _add_reg(inf, install)
        if not any(e[0] == "HKR" and e[1].lower() == "settings" for e in entries):
            errors.append("[%s] creates no Settings key under the driver key" % install)
        if ("HKR", "", "Driver", "", "krv5.sys") not in entries:
            errors.append("[%s] does not name krv5.sys as the driver" % install)
        names = {}
        for root, key, name, _, data in entries:
            if root == "HKLM" and key.lower().startswith(MEDIA_CATEGORIES) and name.lower() == "name":
                names[key[len(MEDIA_CATEGORIES):].upper()] = data
        for guid, symbol in sorted(facts.own_names.items()):
            if guid not in names:
                errors.append("[%s] registers no display text for %s %s" % (install, symbol, guid))
        for guid, text in sorted(facts.pin_names.items()):
            if guid in names and names[guid] != text:
                errors.append("[%s] names pin %s %r, the pin name table %r" % (install, guid, names[guid], text))
        for guid in sorted(set(names) - set(facts.own_names)):
            errors.append("[%s] registers a text for %s, which the driver does not use" % (install, guid))
    return errors


def check_asio(inf, facts):
    errors = []
    for _, install in _install_sections(inf):
        values = {(e[0], e[1].lower(), e[2].lower()): e[4] for e in _add_reg(inf, install)}
        clsid_key = "clsid\\" + facts.asio_clsid.lower()
        asio_key = "software\\asio\\" + facts.asio_name.lower()
        expected = {
            ("HKCR", clsid_key + "\\inprocserver32", ""): "AsioKRV5.dll",
            ("HKCR", clsid_key + "\\inprocserver32", "threadingmodel"): "Apartment",
            ("HKLM", asio_key, "clsid"): facts.asio_clsid,
            ("HKLM", asio_key, "description"): facts.asio_name,
        }
        for key, value in expected.items():
            found = values.get(key)
            if found is None or not (found.upper() == value.upper() or found.endswith("\\" + value)):
                errors.append("[%s] %s\\%s [%s] is %r, expected %r" % (install, key[0], key[1], key[2], found, value))
    return errors


def check(inf, facts):
    errors = []
    for step in (check_structure, check_version, check_files, check_platforms_agree, check_service):
        errors += step(inf)
    for step in (check_models, check_interfaces, check_driver_registry, check_asio):
        errors += step(inf, facts)
    return errors


def check_text(text, root):
    try:
        return check(Inf(text), Facts(root))
    except InfError as error:
        return [str(error)]

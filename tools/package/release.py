"""What a release of the package is made of: the project's one version number,
the INF rendered for an archive, and the version that a built binary carries.
Standard library only."""

import datetime
import os
import re
import struct

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
INF_TEMPLATE = os.path.join(ROOT, "package", "krv5.inf.in")
INSTALL_TEMPLATE = os.path.join(ROOT, "package", "INSTALL.txt.in")

# Files the INF installs that an archive may lack while their builds have not
# landed: the mixer program and its test sound. Every other file must be there.
OPTIONAL_FILES = ("KRV5Mixer.exe", "KRTest.wav")

_FIXED_INFO_SIGNATURE = struct.pack("<I", 0xFEEF04BD)


class ReleaseError(Exception):
    pass


def project_version(root=ROOT):
    """The four numbers of project(... VERSION a.b.c.d) in the top CMakeLists.txt."""
    path = os.path.join(root, "CMakeLists.txt")
    with open(path, encoding="utf-8") as f:
        match = re.search(r"^project\(\s*\w+\s+VERSION\s+(\d+)\.(\d+)\.(\d+)\.(\d+)\b", f.read(), re.M)
    if not match:
        raise ReleaseError("%s names no four-part project VERSION" % path)
    return tuple(int(n) for n in match.groups())


def version_text(version):
    return ".".join(str(n) for n in version)


def driver_date():
    """mm/dd/yyyy for DriverVer: SOURCE_DATE_EPOCH when set (reproducible), else today."""
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    when = (datetime.datetime.fromtimestamp(int(epoch), datetime.timezone.utc) if epoch
            else datetime.datetime.now(datetime.timezone.utc))
    return when.strftime("%m/%d/%Y")


def render_inf(template, version, date, present=None):
    """The INF text of a release. With `present` (the file names an archive holds),
    the lines naming optional files it lacks are left out, so that the INF never
    names a file the archive does not hold."""
    text = template.replace("@KRV5_VERSION@", version_text(version)).replace("@KRV5_DRIVER_DATE@", date)
    if present is None:
        return text
    missing = {name.lower() for name in OPTIONAL_FILES if name not in present}
    kept = []
    for line in text.splitlines(keepends=True):
        name = line.split(";")[0].split("=")[0].strip().lower()
        if name in missing:
            continue
        kept.append(line)
    return "".join(kept)


def read_template(path=INF_TEMPLATE):
    with open(path, encoding="utf-8") as f:
        return f.read()


def file_version(data):
    """The four numbers of a PE file's fixed version information (as the mixer's
    information page reads them), or None when it has none."""
    at = data.find(_FIXED_INFO_SIGNATURE)
    if at < 0 or at + 16 > len(data):
        return None
    _, _, ms, ls = struct.unpack_from("<IIII", data, at)
    return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

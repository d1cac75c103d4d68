"""Reading a PE image's headers, sections and imports, and its checksum: what the
checksum tool and the kernel image checks share. Standard library only."""

import struct

MACHINES = {0x14C: "i386", 0x8664: "amd64"}
SCN_CNT_CODE = 0x00000020
SCN_MEM_EXECUTE = 0x20000000
SCN_MEM_WRITE = 0x80000000
FILE_RELOCS_STRIPPED = 0x0001
FILE_DLL = 0x2000
DLL_DYNAMIC_BASE = 0x0040


class PeError(Exception):
    """The file is not a PE image this module can read."""


class Section:
    def __init__(self, name, virtual_size, rva, raw_size, raw_offset, flags):
        self.name, self.virtual_size, self.rva = name, virtual_size, rva
        self.raw_size, self.raw_offset, self.flags = raw_size, raw_offset, flags


class PeImage:
    def __init__(self, data):
        self.data = bytes(data)
        if len(self.data) < 0x40 or self.data[:2] != b"MZ":
            raise PeError("no MZ header")
        self.pe_offset = self._u32(0x3C)
        if self.data[self.pe_offset:self.pe_offset + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        coff = self.pe_offset + 4
        (self.machine, section_count, _, _, _, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", self.data, coff)
        self.optional_offset = coff + 20
        self.magic = self._u16(self.optional_offset)
        if self.magic not in (0x10B, 0x20B):
            raise PeError("unknown optional header magic 0x%x" % self.magic)
        o = self.optional_offset
        self.pe32plus = self.magic == 0x20B
        self.entry_rva = self._u32(o + 16)
        self.image_base = struct.unpack_from("<Q", self.data, o + 24)[0] if self.pe32plus else self._u32(o + 28)
        self.section_alignment = self._u32(o + 32)
        self.file_alignment = self._u32(o + 36)
        self.checksum_offset = o + 64
        self.checksum = self._u32(self.checksum_offset)
        self.subsystem = self._u16(o + 68)
        self.dll_characteristics = self._u16(o + 70)
        directories = o + (112 if self.pe32plus else 96)
        count = self._u32(directories - 4)
        self.directories = [struct.unpack_from("<II", self.data, directories + 8 * i) for i in range(count)]
        table = self.optional_offset + optional_size
        self.sections = []
        for i in range(section_count):
            raw = struct.unpack_from("<8sIIIIIIHHI", self.data, table + 40 * i)
            name = raw[0].rstrip(b"\0").decode("ascii", "replace")
            self.sections.append(Section(name, raw[1], raw[2], raw[3], raw[4], raw[9]))

    def _u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def _u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def offset_of(self, rva):
        for s in self.sections:
            if s.rva <= rva < s.rva + max(s.virtual_size, s.raw_size):
                return s.raw_offset + rva - s.rva
        raise PeError("RVA 0x%x lies in no section" % rva)

    def _string(self, rva):
        start = self.offset_of(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def imports(self):
        """[(dll, name)]; name is '#ordinal' for an import by ordinal."""
        rva, size = self.directories[1] if len(self.directories) > 1 else (0, 0)
        found = []
        if not rva or not size:
            return found
        entry = self.offset_of(rva)
        thunk_size, ordinal_flag = (8, 1 << 63) if self.pe32plus else (4, 1 << 31)
        while True:
            lookup, _, _, name_rva, address = struct.unpack_from("<IIIII", self.data, entry)
            if not name_rva:
                return found
            dll = self._string(name_rva)
            thunk = self.offset_of(lookup or address)
            while True:
                value = int.from_bytes(self.data[thunk:thunk + thunk_size], "little")
                if not value:
                    break
                if value & ordinal_flag:
                    found.append((dll, "#%d" % (value & 0xFFFF)))
                else:
                    found.append((dll, self._string((value & 0x7FFFFFFF) + 2)))
                thunk += thunk_size
            entry += 20


def checksum(data, checksum_offset):
    """The image checksum: the 16-bit one's-complement sum of the file with its
    checksum field taken as zero, plus the file's length."""
    body = bytearray(data)
    body[checksum_offset:checksum_offset + 4] = b"\0\0\0\0"
    if len(body) % 2:
        body.append(0)
    total = sum(struct.unpack("<%dH" % (len(body) // 2), body))
    while total > 0xFFFF:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF

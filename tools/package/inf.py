"""Reading a setup information (INF) file as Windows does: sections, lines of
comma-separated fields, quoted fields, comments, line continuation and %strkey%
substitution from [Strings]. Standard library only."""

import re


class InfError(Exception):
    """The text is not an INF file this module can read."""


class Line:
    """One entry: the key before '=' (None when there is none) and its fields,
    unquoted but not yet substituted."""

    def __init__(self, key, fields, number):
        self.key, self.fields, self.number = key, fields, number

    def __repr__(self):
        return "Line(%r, %r, line %d)" % (self.key, self.fields, self.number)


class Section:
    def __init__(self, name, number):
        self.name, self.number, self.lines = name, number, []


_TOKEN = re.compile(r"%([^%]*)%")


def _split(text, separator):
    """Splits at separators outside double quotes; "" inside quotes is one quote."""
    parts, current, quoted, i = [], [], False, 0
    while i < len(text):
        c = text[i]
        if c == '"':
            if quoted and text[i + 1:i + 2] == '"':
                current.append('""')
                i += 2
                continue
            quoted = not quoted
            current.append(c)
        elif c == separator and not quoted:
            parts.append("".join(current))
            current = []
        else:
            current.append(c)
        i += 1
    parts.append("".join(current))
    return parts


def _strip_comment(text):
    quoted = False
    for i, c in enumerate(text):
        if c == '"':
            quoted = not quoted
        elif c == ";" and not quoted:
            return text[:i]
    return text


def _unquote(field):
    field = field.strip()
    out, quoted, i = [], False, 0
    while i < len(field):
        c = field[i]
        if c == '"':
            if quoted and field[i + 1:i + 2] == '"':
                out.append('"')
                i += 2
                continue
            quoted = not quoted
        else:
            out.append(c)
        i += 1
    return "".join(out)


def _logical_lines(text):
    """(first physical line number, text) with comments removed and lines ending
    in a backslash joined to the next."""
    pending, start = "", None
    for number, raw in enumerate(text.splitlines(), 1):
        line = _strip_comment(raw).rstrip()
        if start is None:
            start = number
        if line.endswith("\\") and not line.endswith("\\\\"):
            pending += line[:-1]
            continue
        yield start, pending + line
        pending, start = "", None
    if pending:
        yield start, pending


class Inf:
    def __init__(self, text):
        self.sections = {}
        self.order = []
        current = None
        for number, line in _logical_lines(text):
            stripped = line.strip()
            if not stripped:
                continue
            if stripped.startswith("["):
                if not stripped.endswith("]"):
                    raise InfError("line %d: unterminated section name %r" % (number, stripped))
                name = stripped[1:-1].strip()
                current = self.sections.get(name.lower())
                if current is None:
                    current = Section(name, number)
                    self.sections[name.lower()] = current
                    self.order.append(current)
                continue
            if current is None:
                raise InfError("line %d: an entry before the first section" % number)
            key_and_value = _split(stripped, "=")
            if len(key_and_value) > 1:
                key = _unquote(key_and_value[0])
                value = "=".join(key_and_value[1:])
            else:
                key, value = None, stripped
            fields = [_unquote(f) for f in _split(value, ",")]
            current.lines.append(Line(key, fields, number))
        strings = self.sections.get("strings")
        self.strings = {}
        if strings is not None:
            for line in strings.lines:
                if line.key is not None:
                    self.strings[line.key.lower()] = ",".join(line.fields)

    def section(self, name):
        return self.sections.get(name.lower())

    def has(self, name):
        return name.lower() in self.sections

    def expand(self, text):
        """Substitutes %strkey% tokens; %number% (a directory id) stays as it is;
        %% is a percent sign. An unknown key raises InfError."""

        def substitute(match):
            token = match.group(1)
            if token == "":
                return "%"
            if token.isdigit():
                return match.group(0)
            value = self.strings.get(token.lower())
            if value is None:
                raise InfError("no string %%%s%% in [Strings]" % token)
            return value

        return _TOKEN.sub(substitute, text)

    def tokens(self, text):
        return [t for t in _TOKEN.findall(text) if t and not t.isdigit()]

    def entries(self, section_name, key=None):
        """The lines of a section (those with this key when one is given), their
        fields expanded."""
        section = self.section(section_name)
        if section is None:
            return []
        result = []
        for line in section.lines:
            if key is not None and (line.key is None or line.key.lower() != key.lower()):
                continue
            result.append(Line(line.key and self.expand(line.key), [self.expand(f) for f in line.fields],
                               line.number))
        return result

    def directive(self, section_name, key):
        """Every value of a directive (AddReg=a,b and a second AddReg=c give a, b, c)."""
        return [f for line in self.entries(section_name, key) for f in line.fields if f]

    def value(self, section_name, key):
        found = self.entries(section_name, key)
        return ",".join(found[0].fields) if found else None

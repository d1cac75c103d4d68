"""krv5.inf against itself and the tree's sources, each check shown to catch a
fault planted in a copy, and the program registrations that the Wine prefix's
set-up takes from it."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import checks  # noqa: E402
import registry  # noqa: E402
import release  # noqa: E402
from inf import Inf  # noqa: E402

VERSION = (1, 2, 3, 4)
TEMPLATE = release.read_template()
FACTS = checks.Facts(release.ROOT)


def rendered(text=TEMPLATE, present=None):
    return release.render_inf(text, VERSION, "01/31/2024", present)


def planted(old, new, count=None):
    if old not in TEMPLATE:
        raise AssertionError("the INF no longer holds %r; the planted fault needs a new place" % old)
    return rendered(TEMPLATE.replace(old, new) if count is None else TEMPLATE.replace(old, new, count))


class TheInf(unittest.TestCase):
    def test_is_sound_whole_and_without_each_optional_file(self):
        every = {name for line in Inf(rendered()).entries("SourceDisksFiles") for name in [line.key]}
        for missing in [()] + [(name,) for name in release.OPTIONAL_FILES] + [release.OPTIONAL_FILES]:
            with self.subTest(without=missing):
                text = rendered(present=every - set(missing))
                self.assertEqual([], checks.check(Inf(text), FACTS))
                copied = {l.fields[0] for l in Inf(text).entries("KRV5.Files.Programs")}
                self.assertFalse(copied & set(missing))

    def test_driver_version_is_the_projects(self):
        self.assertEqual("01/31/2024,1.2.3.4", Inf(rendered()).value("Version", "DriverVer"))

    def test_models_are_the_board_tables_on_both_platforms(self):
        inf = Inf(rendered())
        for decoration in checks.DECORATIONS:
            models = {(l.key, l.fields[1]) for l in inf.entries("Vantrel." + decoration)}
            self.assertEqual({("Vantrel 7.1 Harbor", "PCI\\VEN_1412&DEV_1724&SUBSYS_11457A2C"),
                              ("Vantrel 5.1 Tundra", "PCI\\VEN_1412&DEV_1724&SUBSYS_11477A2C")}, models)

    def test_planted_faults_are_caught(self):
        cases = [
            ("a section renamed", planted("[KRV5.AddReg.Mixer]", "[KRV5.AddReg.Mixr]"),
             "section [KRV5.AddReg.Mixer], named by AddReg= of [KRV5.Device.NTx86], does not exist"),
            ("an unused section", planted("[Strings]", "[Unused]\nHKR,,x,,y\n\n[Strings]"),
             "section [Unused] (line"),
            ("a copied file not on the disk", planted("AsioKRV5.dll    = 1\n", ""),
             "AsioKRV5.dll (CopyFiles [KRV5.Files.Programs]) is not in [SourceDisksFiles]"),
            ("a file on the disk that nothing copies", planted("KRTest.wav\n", "", 1),
             "KRTest.wav is in [SourceDisksFiles] but no CopyFiles section installs it"),
            ("a CopyFiles section without destination", planted("KRV5.Files.Programs = 16422", "KRV5.Files.Progs = 16422"),
             "CopyFiles section [KRV5.Files.Programs] has no destination"),
            ("a string missing", planted("Provider    = %Provider%", "Provider    = %Provder%"),
             "no string %Provder%"),
            ("a hardware id wrong", planted("SUBSYS_11477A2C", "SUBSYS_11487A2C", 1), "models for NTx86 are"),
            ("a model name wrong", planted('"Vantrel 5.1 Tundra"', '"Vantrel 5.1"'), "models for NTamd64 are"),
            ("a platform missing", planted("Vantrel, NTx86, NTamd64", "Vantrel, NTx86"),
             "no models for the NTamd64 platform"),
            ("the platforms disagree",
             planted("AddService = krv5, 0x00000002, KRV5.Service\n", "AddService = krv5, 0x00000002, KRV5.Service2\n"
                     "\n[KRV5.Service2]\nServiceType=1\nStartType=3\nServiceBinary=%12%\\krv5.sys\n"),
             "[KRV5.Device.<platform>.Services] differs between NTx86 and NTamd64"),
            ("a capture category missing", planted(
                "AddInterface = %KSCATEGORY_CAPTURE%,  %KSNAME_Wave%,     KRV5.Interface.Wave\n", ""),
             "[KRV5.Device.NTx86.Interfaces] registers"),
            ("an interface without the proxy", planted("HKR,,CLSID,,%Proxy.CLSID%\nHKR,,FriendlyName,,%KRV5.DeviceName%\n\n"
                                                       "[KRV5.Interface.Topology]",
                                                       "HKR,,FriendlyName,,%KRV5.DeviceName%\n\n[KRV5.Interface.Topology]"),
             "interface Wave of [KRV5.Device.NTx86] does not name the KS proxy"),
            ("the devices named otherwise", planted('KRV5.DeviceName     = "Vantrel Wave"', 'KRV5.DeviceName     = "Vantrel"'),
             "interface Topology of [KRV5.Device.NTamd64] is named 'Vantrel', the mixer program opens 'Vantrel Wave'"),
            ("a service started at boot", planted("StartType     = 3", "StartType     = 0"),
             "[KRV5.Service] StartType is '0', expected '3'"),
            ("the settings key missing", planted("HKR,Settings,,0x00000010", ""),
             "creates no Settings key"),
            ("wdmaudio.inf not included", planted("Include   = ks.inf, wdmaudio.inf", "Include   = ks.inf"),
             "does not include ks.inf and wdmaudio.inf"),
            ("a pin text not the pin name table's", planted('"Stereo Mix"', '"Stereo Mixer"'),
             "names pin {00DFF077-96E3-11D2-AC4C-00C04F8EFB68} 'Stereo Mixer', the pin name table 'Stereo Mix'"),
            ("a node name without text", planted("HKLM,%MediaCategories%\\%Name.BsMute.Guid%,Name,,%Name.BsMute%\n", ""),
             "registers no display text for KRV5NAME_BS_MUTE {04147B29-4892-4C38-AF29-C94575A1993C}"),
            ("the ASIO class another", planted('"{42996DF8-0680-4837-AAC3-4724BEA2F159}"',
                                               '"{42996DF8-0680-4837-AAC3-4724BEA2F150}"'),
             "HKLM\\software\\asio\\krv5 asio [clsid] is '{42996DF8-0680-4837-AAC3-4724BEA2F150}'"),
            ("the ASIO driver's threading", planted('ThreadingModel,,"Apartment"', 'ThreadingModel,,"Free"'),
             "[threadingmodel] is 'Free', expected 'Apartment'"),
            ("a bad DriverVer", rendered(TEMPLATE.replace("@KRV5_DRIVER_DATE@,", "")), "DriverVer '1.2.3.4' is not"),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                errors = checks.check_text(text, release.ROOT)
                self.assertTrue(any(expected in e for e in errors), "%r not among %s" % (expected, errors))


class TheReader(unittest.TestCase):
    def test_quotes_comments_continuations_and_strings(self):
        inf = Inf('[S]\nkey = "a,b;c", %s1%\\x ; comment\nHKR,,"q""uote",,\\\n  %%50\n'
                  '[Strings]\ns1 = "one"\n')
        first, second = inf.entries("s")
        self.assertEqual(("key", ["a,b;c", "one\\x"]), (first.key, first.fields))
        self.assertEqual([ "HKR", "", 'q"uote', "", "%50"], second.fields)
        self.assertEqual("%12%\\a", inf.expand("%12%\\a"))


class TheProgramRegistrations(unittest.TestCase):
    FOLDER = "C:\\Program Files\\Vantrel"
    CLSID = "{42996DF8-0680-4837-AAC3-4724BEA2F159}"
    APP = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\KRV5Mixer.exe"
    # What an ASIO host and the ASIO driver's control panel button look up.
    EXPECTED = [
        registry.Entry("HKCR", "CLSID\\" + CLSID, "", "KRV5 Asio"),
        registry.Entry("HKCR", "CLSID\\%s\\InprocServer32" % CLSID, "", FOLDER + "\\AsioKRV5.dll"),
        registry.Entry("HKCR", "CLSID\\%s\\InprocServer32" % CLSID, "ThreadingModel", "Apartment"),
        registry.Entry("HKLM", "SOFTWARE\\ASIO\\KRV5 Asio", "CLSID", CLSID),
        registry.Entry("HKLM", "SOFTWARE\\ASIO\\KRV5 Asio", "Description", "KRV5 Asio"),
        registry.Entry("HKLM", APP, "", FOLDER + "\\KRV5Mixer.exe"),
        registry.Entry("HKLM", APP, "Path", FOLDER),
    ]

    def test_are_the_infs_on_both_platforms(self):
        inf = Inf(rendered())
        for decoration in checks.DECORATIONS:
            with self.subTest(decoration):
                self.assertEqual(self.EXPECTED, registry.program_entries(inf, decoration, self.FOLDER))

    def test_reg_file_makes_them_and_removes_their_outermost_keys(self):
        text = registry.reg_file(self.EXPECTED)
        self.assertTrue(text.startswith("Windows Registry Editor Version 5.00\r\n\r\n"))
        self.assertIn('[HKEY_CLASSES_ROOT\\CLSID\\%s\\InprocServer32]\r\n'
                      '@="C:\\\\Program Files\\\\Vantrel\\\\AsioKRV5.dll"\r\n"ThreadingModel"="Apartment"\r\n'
                      % self.CLSID, text)
        self.assertIn('"Path"="C:\\\\Program Files\\\\Vantrel"', text)
        removal = registry.reg_file(self.EXPECTED, remove=True)
        self.assertEqual(["[-HKEY_CLASSES_ROOT\\CLSID\\%s]" % self.CLSID,
                          "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\ASIO\\KRV5 Asio]",
                          "[-HKEY_LOCAL_MACHINE\\%s]" % self.APP],
                         [line for line in removal.split("\r\n") if line.startswith("[")])

    def test_a_folder_the_wine_set_up_cannot_mirror_is_refused(self):
        text = planted('"%16422%\\%ProgramFolder%\\AsioKRV5.dll"', '"%11%\\AsioKRV5.dll"')
        with self.assertRaisesRegex(Exception, "names a folder other than the programs'"):
            registry.program_entries(Inf(text), "NTamd64", self.FOLDER)

    def test_the_wine_set_up_takes_them_from_the_inf(self):
        with open(os.path.join(release.ROOT, "tools", "wine", "register-package.sh"), encoding="utf-8") as f:
            script = f.read()
        self.assertIn("registry.py", script)
        self.assertIn("package/krv5.inf.in", script)
        self.assertNotIn("InprocServer32]", script, "the script writes keys of its own")


if __name__ == "__main__":
    unittest.main()

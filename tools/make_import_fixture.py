#!/usr/bin/python3
"""Writes core/database/fileset/testdata/import_fixture.{sdf,altnames.tsv,uniterms.tsv}: a
modification file set for the import test that compares the import's log and the stored rows
with what the import gave before it was made linear (import_fixture_test.cpp). Its records
come from the default file set (data/modifications), some as they are and some changed:
identifiers in lower case, a record given twice with other comments, records that the import
refuses (a duplicate structure, bad identifiers, kinds and flags, names that no modification
has, a line with a field missing), and a drawing without stereo information whose skeleton
other records share.

Run once: /usr/bin/python3 tools/make_import_fixture.py
"""

import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFAULT = ROOT / "data/modifications/default_modifications"
OUT = ROOT / "core/database/fileset/testdata/import_fixture"


def sd_records():
    """The default SD records by primary name: (molfile text, items in file order)."""
    text = DEFAULT.with_suffix(".sdf").read_bytes().decode()
    records = {}
    for record in text.split("$$$$\r\n")[:-1]:
        molfile, rest = record.split("M  END\r\n", 1)
        items = []
        for line in rest.split("\r\n"):
            if line.startswith(">"):
                items.append([re.search(r"<(\w+)>", line).group(1), ""])
            elif line and items:
                items[-1][1] += line
        records[dict(items)["primary_name"]] = (molfile + "M  END\r\n", items)
    return records


def sd_record(molfile, items, **changes):
    text = molfile
    for name, value in items:
        value = changes.get(name, value)
        text += ">  <%s>\r\n" % name + (value + "\r\n" if value else "") + "\r\n"
    return text + "$$$$\r\n"


def without_wedges(molfile):
    """The molfile with every bond's stereo field 0: a drawing without stereo information."""
    lines = molfile.split("\r\n")
    atoms, bonds = int(lines[3][0:3]), int(lines[3][3:6])
    for i in range(4 + atoms, 4 + atoms + bonds):
        lines[i] = lines[i][:9] + "  0" + lines[i][12:]
    return "\r\n".join(lines)


def tab_file(header, rows):
    return "".join("\t".join(row) + "\r\n" for row in [header] + rows)


def main():
    mods = sd_records()

    def record(name, **changes):
        molfile, items = mods[name]
        return sd_record(molfile, items, **changes)

    lys_ac_molfile, lys_ac_items = mods["Lys(Ac)"]
    sdf = "".join([
        sd_record(without_wedges(lys_ac_molfile), lys_ac_items, id="F1A70000000000000000000000000001",
                  primary_name="Lys(Ac)-flat", uniprot_name="", comments="drawn without stereo"),
        record("Lys(Ac)"),
        record("Lys(Me)", id=dict(mods["Lys(Me)"][1])["id"].lower()),
        record("Ac"),
        record("NH2"),
        record("Ser(PO3H2)"),
        record("Tyr(PO3H2)"),
        record("Cys(Trt)"),
        record("Hyp"),
        record("Palm"),
        record("Arg(Me2,asym)"),
        record("Lys(Ac)", comments="N6-acetyl-L-lysine\\nsecond line, given again"),
        record("Lys(Ac)", id="0" * 31 + "1", primary_name="Lys(Acetyl)"),
        record("Cys(Acm)", id="12345"),
        record("Fmoc", type="Q-terminal"),
        record("Boc", flags="Y"),
        record("pGlu"),
        record("OMe", comments="methyl ester\\tkept"),
    ])
    alt_header = ["id", "alt_name", "primary_name", "primary_name_terminal", "transform",
                  "comments", "flags"]
    alt_rows = [
        ["C1A00000000000000000000000000001", "Kac", "Lys(Ac)", " ", "", "", "NY"],
        ["C1A00000000000000000000000000002", "K(Ac)", "Lys(Ac)", "", "", "acetyl\\\\lysine", "NY"],
        ["c1a00000000000000000000000000003", "Kme1", "Lys(Me)", " ", "", "", "NY"],
        ["C1A00000000000000000000000000004", "pS", "Ser(PO3H2)", " ", "", "", "NY"],
        ["C1A00000000000000000000000000005", "dpS", "Ser(PO3H2)", " ", "d", "", "NY"],
        ["C1A00000000000000000000000000006", "Acetyl", "Ac", "N", "", "", "NY"],
        ["C1A00000000000000000000000000007", "Amide", "NH2", "C", "", "", "NY"],
        ["C1A00000000000000000000000000008", "Hydroxyproline", "Hyp", " ", "", "", "NY"],
        ["C1A00000000000000000000000000009", "Kacetyl", "Lys(Acetyl)", " ", "", "", "NY"],
        ["C1A0000000000000000000000000000", "Kac3", "Lys(Ac)", " ", "", "", "NY"],
        ["C1A00000000000000000000000000001", "Kac", "Lys(Ac)", " ", "", "again", "NY"],
        ["C1A0000000000000000000000000000A", "Ac2", "Ac", "X", "", "", "NY"],
        ["C1A0000000000000000000000000000B", "Palmitoyl", "Palm", "N", "", "", "NY"],
        ["C1A0000000000000000000000000000C", "pY", "Tyr(PO3H2)", " ", "", "", "YN"],
        ["C1A0000000000000000000000000000D", "Short", "Hyp", " ", ""],
        ["C1A0000000000000000000000000000E", "R(Me2)a", "Arg(Me2,asym)", " ", "", "", "NY"],
    ]
    uni_header = ["id", "name", "terminal", "terminal_mod_name", "residue_code",
                  "residue_mod_name", "residue_transform", "comments", "flags"]
    uni_rows = [
        ["D2B00000000000000000000000000001", "N-acetylserine", "N", "Ac", "S", "", "", "", "NY"],
        ["D2B00000000000000000000000000002", "Serine amide", "C", "NH2", "S", "", "", "", "NY"],
        ["d2b00000000000000000000000000003", "N-palmitoylcysteine", "N", "Palm", "C", "", "", "",
         "NY"],
        ["D2B00000000000000000000000000004", "N-acetyl-O-phosphoserine", "N", "Ac", "",
         "Ser(PO3H2)", "", "", "NY"],
        ["D2B00000000000000000000000000005", "N-formylserine", "N", "For", "S", "", "", "", "NY"],
        ["D2B00000000000000000000000000006", "N-acetyl-D-serine", "N", "Ac", "S", "", "d", "",
         "NY"],
        ["D2B00000000000000000000000000001", "N-acetylserine", "N", "Ac", "S", "", "",
         "given again", "NY"],
        ["D2B00000000000000000000000000007", "Lysine amide", "C", "NH2", "K", "", "", "", "NN"],
    ]
    OUT.parent.mkdir(parents=True, exist_ok=True)
    OUT.with_suffix(".sdf").write_bytes(sdf.encode())
    pathlib.Path(str(OUT) + ".altnames.tsv").write_bytes(tab_file(alt_header, alt_rows).encode())
    pathlib.Path(str(OUT) + ".uniterms.tsv").write_bytes(tab_file(uni_header, uni_rows).encode())


if __name__ == "__main__":
    main()

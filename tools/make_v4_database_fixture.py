#!/usr/bin/env python3
"""Makes the version-4 modification database that the setup tests upgrade, from the default
database that the build makes (build/<dir>/data/vantrel_desktop_mod_db.database).

Version 4 differs from version 5 in the name of the structure column of MODIFICATIONS ("MOLFILE"
instead of "STRUCTURE") and in its version text; its structure keys came from an older key
computation, so the fixture's keys are marked stale and the upgrade must compute them again.
Three modifications are kept (a residue modification of P and of R and an N-terminal one) with
their alternative names and UniProt terminal names, and the empty-id row.

    tools/make_v4_database_fixture.py DEFAULT_DATABASE OUTPUT
"""

import os
import sqlite3
import sys

KEPT = ("3Hyp", "Ac", "Arg(Me)")


def main(source, output):
    if os.path.exists(output):
        os.remove(output)
    with sqlite3.connect(source) as default, sqlite3.connect(output) as fixture:
        default.backup(fixture)
    fixture = sqlite3.connect(output, isolation_level=None)
    names = ",".join("?" * len(KEPT))
    fixture.execute("begin")
    fixture.execute(f"delete from modifications where id <> '' and primary_name not in ({names})",
                    KEPT)
    kept = "(select id from modifications)"
    fixture.execute(f"delete from alt_mod_names where modification_id not in {kept}")
    fixture.execute(f"delete from uniprot_terminal_names where terminal_mod_id not in {kept} "
                    f"or (residue_mod_id <> '' and residue_mod_id not in {kept})")
    fixture.execute("update modifications set structure_key = 'STALE-' || structure_key, "
                    "structure_key_dform = 'STALE-' || structure_key_dform where id <> ''")
    fixture.execute('alter table modifications rename column "STRUCTURE" to "MOLFILE"')
    fixture.execute("update database_version set version_string = '4'")
    fixture.execute("commit")
    fixture.execute("vacuum")
    fixture.close()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])

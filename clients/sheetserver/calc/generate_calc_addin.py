#!/usr/bin/env python3
"""Writes the Calc add-in's sources from the server's method table (VantrelComServer
--method-table): the interface description, the function list with its Function Wizard texts,
the forwarding component and the extension's manifest files.

    generate_calc_addin.py METHOD_TABLE.json TEMPLATE_DIR OUTPUT_DIR SERVER_PROGRAM HOME PREVIEW

SERVER_PROGRAM, HOME and PREVIEW are where the build put the server, where it lays out a home
folder and where it puts the preview window; an environment that names a home wins.
"""
import json
import os
import sys
from xml.sax.saxutils import escape, quoteattr

MODULE = "org.quorvane.vantrel"
INTERFACE = "XVantrelFunctions"
IMPLEMENTATION = MODULE + ".VantrelFunctions"
EXTENSION_ID = MODULE + ".calc"
CATEGORY = "Add-In"

IDL_TYPES = {"text": "string", "integer": "long", "double": "double", "boolean": "boolean"}
# The cell renderer's worksheet function, which is given its document.
IMAGE_FUNCTION = "VANTREL_IMAGE"

def formula_methods(table):
    cells = [m for m in table["methods"] if m["core_call"] != "Server"]
    return cells + table["worksheet_methods"]


def idl_name(name):
    """UNO identifiers take no underscore before a small letter: proteinTextOrMolfile."""
    first, *rest = name.split("_")
    return first + "".join(part[:1].upper() + part[1:] for part in rest)


def idl_parameter(parameter):
    # Calc cuts a number to a whole one for a long parameter; as a double, 2.5 reaches the
    # server, which refuses it. An "any" parameter is one the user may leave out.
    if parameter["optional"]:
        kind = "any"
    elif parameter["kind"] == "integer":
        kind = "double"
    else:
        kind = IDL_TYPES[parameter["kind"]]
    return "[in] %s %s" % (kind, idl_name(parameter["name"]))


def idl_text(methods):
    lines = ["module org { module quorvane { module vantrel {", "",
             "interface %s : com::sun::star::uno::XInterface {" % INTERFACE]
    for method in methods:
        parameters = [idl_parameter(p) for p in method["parameters"]]
        if method["name"] == IMAGE_FUNCTION:
            # Calc passes the calling document for a first parameter of this type.
            parameters.insert(0, "[in] com::sun::star::beans::XPropertySet document")
        lines.append("    %s %s(%s) raises (com::sun::star::lang::IllegalArgumentException);" %
                     (IDL_TYPES[method["result"]], method["name"], ", ".join(parameters)))
    lines += ["};", "", "service VantrelFunctions : %s;" % INTERFACE, "", "}; }; };", ""]
    return "\n".join(lines)


def localized(name, text):
    return ('<prop oor:name="%s"><value xml:lang="en-US">%s</value></prop>' %
            (name, escape(text)))


def xcu_function(method):
    out = ['    <node oor:name=%s oor:op="replace">' % quoteattr(method["name"]),
           "     " + localized("DisplayName", method["name"]),
           "     " + localized("Description", method["help"] or method["name"]),
           '     <prop oor:name="Category"><value>%s</value></prop>' % CATEGORY,
           '     <prop oor:name="CompatibilityName"><value xml:lang="en-US">%s</value></prop>' %
           method["name"],
           '     <node oor:name="Parameters">']
    for parameter in method["parameters"]:
        # Calc finds an argument's texts by the interface's name for it.
        out += ['      <node oor:name=%s oor:op="replace">' % quoteattr(idl_name(parameter["name"])),
                "       " + localized("DisplayName", parameter["name"]),
                "       " + localized("Description", parameter["help"]),
                "      </node>"]
    out += ["     </node>", "    </node>"]
    return out


def xcu_text(methods):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<oor:component-data xmlns:oor="http://openoffice.org/2001/registry" '
             'xmlns:xs="http://www.w3.org/2001/XMLSchema" oor:name="CalcAddIns" '
             'oor:package="org.openoffice.Office">',
             ' <node oor:name="AddInInfo">',
             '  <node oor:name=%s oor:op="replace">' % quoteattr(IMPLEMENTATION),
             '   <node oor:name="AddInFunctions">']
    for method in methods:
        lines += xcu_function(method)
    lines += ["   </node>", "  </node>", " </node>", "</oor:component-data>", ""]
    return "\n".join(lines)


def component_table(methods):
    """The part of each method that the forwarding component needs, as Python source."""
    rows = []
    for method in methods:
        rows.append({
            "name": method["name"],
            "dispid": method.get("dispid", 0),
            "parameters": [[p["name"], p["kind"], p["optional"]] for p in method["parameters"]],
            "result": method["result"],
        })
    return repr(rows)


COMPONENTS = """<?xml version="1.0" encoding="UTF-8"?>
<components xmlns="http://openoffice.org/2010/uno-components">
 <component loader="com.sun.star.loader.Python" uri="vantrel_calc.py">
  <implementation name="{impl}">
   <service name="com.sun.star.sheet.AddIn"/>
   <service name="{impl}"/>
  </implementation>
 </component>
 <component loader="com.sun.star.loader.Python" uri="vantrel_commands.py">
  <implementation name="{module}.Commands">
   <service name="{module}.Commands"/>
  </implementation>
 </component>
</components>
"""

# The file-writing methods, as menu commands of Calc's Tools menu.
ADDONS = """<?xml version="1.0" encoding="UTF-8"?>
<oor:component-data xmlns:oor="http://openoffice.org/2001/registry"
 xmlns:xs="http://www.w3.org/2001/XMLSchema" oor:name="Addons" oor:package="org.openoffice.Office">
 <node oor:name="AddonUI">
  <node oor:name="AddonMenu">
   <node oor:name="org.quorvane.vantrel.menu" oor:op="replace">
    <prop oor:name="Title"><value xml:lang="en-US">Vantrel</value></prop>
    <prop oor:name="Context"><value>com.sun.star.sheet.SpreadsheetDocument</value></prop>
    <node oor:name="Submenu">
{items}    </node>
   </node>
  </node>
 </node>
</oor:component-data>
"""

MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="http://openoffice.org/2001/manifest">
 <manifest:file-entry manifest:media-type="application/vnd.sun.star.uno-typelibrary;type=RDB"
                      manifest:full-path="vantrel_types.rdb"/>
 <manifest:file-entry manifest:media-type="application/vnd.sun.star.uno-components"
                      manifest:full-path="vantrel.components"/>
 <manifest:file-entry manifest:media-type="application/vnd.sun.star.configuration-data"
                      manifest:full-path="CalcAddIns.xcu"/>
 <manifest:file-entry manifest:media-type="application/vnd.sun.star.configuration-data"
                      manifest:full-path="Addons.xcu"/>
</manifest:manifest>
"""

DESCRIPTION = """<?xml version="1.0" encoding="UTF-8"?>
<description xmlns="http://openoffice.org/extensions/description/2006"
             xmlns:xlink="http://www.w3.org/1999/xlink">
 <identifier value="{ident}"/>
 <version value="5.0.0"/>
 <display-name><name lang="en">Vantrel protein functions</name></display-name>
 <platform value="linux_x86_64"/>
</description>
"""


MENU = [("import_sd", "Import SD File..."), ("export_sd", "Export Selection as SD File..."),
        ("save_molfile", "Save Cell as Molfile..."),
        ("read_molfile", "Read Molfile into Cell..."),
        ("read_pdb", "Read PDB File into Cell..."), ("preview", "Preview Cell")]


def addons_text():
    items = ""
    for number, (command, title) in enumerate(MENU, 1):
        items += ('     <node oor:name="m%d" oor:op="replace">\n'
                  '      <prop oor:name="URL"><value>service:%s.Commands?%s</value></prop>\n'
                  '      <prop oor:name="Title"><value xml:lang="en-US">%s</value></prop>\n'
                  '      <prop oor:name="Target"><value>_self</value></prop>\n'
                  '     </node>\n' % (number, MODULE, command, escape(title)))
    return ADDONS.replace("{items}", items)


def write(directory, name, text):
    path = os.path.join(directory, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(path + ".tmp", path)


def main(argv):
    if len(argv) != 7:
        sys.exit(__doc__)
    table_file, template_dir, out_dir, server_program, home, preview = argv[1:]
    with open(table_file, encoding="utf-8") as source:
        table = json.load(source)
    methods = formula_methods(table)
    with open(os.path.join(template_dir, "vantrel_calc.py.in"), encoding="utf-8") as source:
        component = source.read()
    component = (component.replace("@METHODS@", component_table(methods))
                 .replace("@MODULE@", MODULE).replace("@INTERFACE@", INTERFACE)
                 .replace("@IMPLEMENTATION@", IMPLEMENTATION))
    write(out_dir, "pythonpath/vantrel_build_paths.py",
          '"""Where the build put the server and the preview window, and lays out a home."""\n'
          "SERVER = %r\nHOME = %r\nPREVIEW = %r\n" % (server_program, home, preview))
    write(out_dir, "Addons.xcu", addons_text())
    write(out_dir, "VantrelFunctions.idl", idl_text(methods))
    write(out_dir, "CalcAddIns.xcu", xcu_text(methods))
    write(out_dir, "vantrel_calc.py", component)
    write(out_dir, "vantrel.components", COMPONENTS.format(impl=IMPLEMENTATION, module=MODULE))
    write(out_dir, "META-INF/manifest.xml", MANIFEST)
    write(out_dir, "description.xml", DESCRIPTION.format(ident=EXTENSION_ID))


if __name__ == "__main__":
    main(sys.argv)

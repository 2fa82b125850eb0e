/*
 * Holds the automation method table as compile-time constant rows and answers lookups over it.
 * Small constexpr builders fill in what each kind of row shares, such as the error form, text
 * limit and core call, so a row in kMethods names only its dispid, name, parameters and help.
 * Parameter and output lists are fixed-size arrays ended by the first entry with a null name, and
 * the count functions measure them that way. Lookups scan kMethods linearly, and cell_functions
 * relies on every server row coming after the cell functions. The name functions turn enum values
 * into the strings the JSON writer emits.
 */
#include "clients/sheetserver/method_table.h"
#include "core/api/vantrel_desktop.h"

#include <algorithm>
#include <cctype>

namespace quorvane::sheetserver {

namespace {

// A required text parameter: default_value stays null, and a null default is what marks an
// argument as required.
constexpr ParameterSpec text(const char* name, const char* help = nullptr) {
    return {name, ValueKind::Text, nullptr, help};
}
// An optional text parameter. Any non-null default makes the argument optional, even an empty
// string, because optionality is tested on the pointer and not on its text.
constexpr ParameterSpec optional_text(const char* name, const char* default_value,
                                      const char* help = nullptr) {
    return {name, ValueKind::Text, default_value, help};
}

// Shared by every protein function row, so a change to its name or help reaches all of those rows
// and the add-in generated from the table.
constexpr ParameterSpec kProtein =
    text("protein_text_or_molfile",
         "The protein as HVK, FASTA, GPMAW or UniProt text, or a molfile of its structure.");
// The second protein of the binary protein functions, used by the Kivrel diff, applied and
// distance rows.
constexpr ParameterSpec kReference =
    text("ref_protein_text_or_molfile",
         "The reference protein, in any of the forms of the first protein.");
// The single formula parameter of the formula mass, multiply and element count rows.
constexpr ParameterSpec kFormula = text("formula", "A sum formula, such as C6 H12 O6.");
// An omitted result_format takes N, its default_value, so the formula add, subtract and multiply
// rows write the normal style unless G is given.
constexpr ParameterSpec kResultFormat = optional_text(
    "result_format", "N",
    "How the resulting formula is written: N (the default) or G (GPMAW style). Optional.");
// Shared by the UniProt and GPMAW conversions; its empty default still makes it optional.
constexpr ParameterSpec kOutputOptions =
    optional_text("output_options", "",
                  "Options such as inline-mods=include-all (or remove-unused, "
                  "resolve-to-known). Optional; empty for the defaults.");

// The most characters a spreadsheet cell holds; no cell function hands it more.
constexpr std::size_t kCellTextLimit = 32000;

// A cell function with a text result from a unary protein function code.
constexpr MethodSpec unary_text(std::int32_t dispid, const char* name, int code, const char* help,
                                ParameterSpec option = {}) {
    // The fields follow MethodSpec's declaration order. outputs and oversize_result keep their
    // defaults, so a result longer than kCellTextLimit is an error rather than a replacement text.
    // Left as {}, option has a null name and ends the parameter list, so the function takes only
    // the protein. For example, VANTREL_ID has one parameter and VANTREL_AS_HVK has two.
    return {dispid,
            name,
            {kProtein, option},
            ValueKind::Text,
            CoreCall::UnaryProteinFunc,
            code,
            ErrorForm::Raw,
            kCellTextLimit,
            help};
}

// Numeric cell functions. max_result_utf16 is 0 because the limit applies only to text results,
// and errors take the Cleaned form, one line without a leading class.
constexpr MethodSpec number(std::int32_t dispid, const char* name, ValueKind result, CoreCall call,
                            int code, std::array<ParameterSpec, kMaxParameters> parameters,
                            const char* help) {
    return {dispid, name, parameters, result, call, code, ErrorForm::Cleaned, 0, help};
}

// A text result from any core call with an explicit parameter list. Unlike unary_text, the caller
// picks the call and every parameter; the Raw error form and the cell text limit are the same as
// unary_text's.
constexpr MethodSpec text_of(std::int32_t dispid, const char* name, CoreCall call, int code,
                             std::array<ParameterSpec, kMaxParameters> parameters,
                             const char* help) {
    return {dispid,         name,           parameters, ValueKind::Text, call, code,
            ErrorForm::Raw, kCellTextLimit, help};
}

// Boolean and integer parameters carry neither a default nor help. They are therefore required,
// and the JSON writer leaves out their help key; the server rows use them.
constexpr ParameterSpec boolean(const char* name) {
    return {name, ValueKind::Boolean, nullptr};
}
constexpr ParameterSpec integer(const char* name) {
    return {name, ValueKind::Integer, nullptr};
}

// A method of the server's own: files, settings, SD files.
constexpr MethodSpec server(std::int32_t dispid, const char* name,
                            std::array<ParameterSpec, kMaxParameters> parameters,
                            std::array<ParameterSpec, kMaxOutputs> outputs, const char* help) {
    // The method's result is the kind of its first output, or None when the first output slot has
    // a null name. For example, ConfigGetValue's AValue makes its result Text, SDNextRecord's
    // EofReached makes it Boolean, and SDCloseFile gets None. Errors take the Shown form, and no
    // function code is passed because server work is chosen by name.
    return {dispid,
            name,
            parameters,
            outputs[0].name ? outputs[0].kind : ValueKind::None,
            CoreCall::Server,
            0,
            ErrorForm::Shown,
            0,
            help,
            outputs};
}

// Rows are in interface order, not DISPID order: SDCloseInputFile (0x30A) sits before SDGetMol
// (0x307). Every non-Server row must come before the first Server row, because cell_functions
// stops there. VANTREL_AS_MOLFILE is written out in full because unary_text cannot set
// oversize_result. Reset is written out in full because server() would give it the Shown error
// form. The integer default "20" of VANTREL_SEQ_RENDER_INFO reaches the wrapper as decimal text,
// like every other argument.
constexpr MethodSpec kMethods[] = {
    text_of(0xC9, "VANTREL_VERSION", CoreCall::VersionString, 0, {},
            "Returns the Vantrel version string."),
    unary_text(0xCA, "VANTREL_FORMAT", VNTLDSK_FORMAT_READ,
               "The file format of the supplied protein entry. If the input is not recognized an "
               "error is returned."),
    unary_text(0xCB, "VANTREL_ID", VNTLDSK_ID,
               "The ID, if any defined, of the supplied protein entry."),
    unary_text(0xCC, "VANTREL_NAME", VNTLDSK_NAME,
               "The name, if any defined, of the supplied protein entry."),
    unary_text(0xCD, "VANTREL_FULL_SEQUENCE", VNTLDSK_FULL_SEQUENCE,
               "The full plain sequence of the supplied protein entry, including non-expressed "
               "sequence parts."),
    unary_text(0xCE, "VANTREL_MODIFICATIONS", VNTLDSK_MODIFICATION_SITES,
               "Lists all modifications in supplied protein entry by name and locant."),
    unary_text(0xCF, "VANTREL_INLINE_MODS", VNTLDSK_INLINE_MODS,
               "Lists all inline modifications in supplied protein entry.",
               optional_text("inline_mod_format", "",
                             "How the definitions are written: inline-mod-format=default or "
                             "inline-mod-format=sdfile. Optional.")),
    unary_text(0xD0, "VANTREL_SEQUENCE", VNTLDSK_SEQUENCE,
               "The expressed chains of the supplied protein entry. Chains are separated by "
               "periods."),
    unary_text(0xD1, "VANTREL_FORMULA", VNTLDSK_SUM_FORMULA,
               "The sum formula of the chemical structure represented by the supplied protein "
               "entry or molfile."),
    unary_text(0xD2, "VANTREL_AS_HVK", VNTLDSK_AS_HVK, "Protein entry converted to HVK format.",
               optional_text("output_options", "",
                             "Options such as residue-format=3-letter or "
                             "inline-mods=include-all. Optional; empty for the defaults.")),
    unary_text(0xD3, "VANTREL_AS_FASTA", VNTLDSK_AS_FASTA,
               "Protein entry converted to FASTA format. Note that this strips all chemical "
               "annotations."),
    unary_text(0xD4, "VANTREL_AS_UNIPROT", VNTLDSK_AS_UNIPROT,
               "Protein entry converted to UniProt format.", kOutputOptions),
    unary_text(0xD5, "VANTREL_AS_GPMAW", VNTLDSK_AS_GPMAW,
               "Protein entry converted to GPMAW format.", kOutputOptions),
    unary_text(0xD6, "VANTREL_AS_HELM", VNTLDSK_AS_HELM,
               "Protein entry converted to Pfizer HELM notation. EXPERIMENTAL function at "
               "present."),
    {0xD7,
     "VANTREL_AS_MOLFILE",
     {kProtein, optional_text("molfile_options", "",
                              "Structure options such as expansion-mode=condensed or "
                              "residues-per-line=10. Optional; empty for the defaults.")},
     ValueKind::Text,
     CoreCall::UnaryProteinFunc,
     VNTLDSK_AS_MOLFILE,
     ErrorForm::Raw,
     kCellTextLimit,
     "The chemical 2D structure that the supplied protein entry represents. The structure is "
     "represented in MDL molfile format (V2000 or V3000 depending on molecule size).",
     {},
     // A molfile that a cell cannot hold says so in the cell.
     "ERROR: Molfile string too large for LibreOffice Calc."},
    unary_text(0xD8, "VANTREL_SEQ_RENDER_INFO", VNTLDSK_SEQUENCE_RENDER_INFO,
               "Produces sequence rendering info for the supplied protein entry.",
               {"residues_per_line", ValueKind::Integer, "20",
                "Residues on each line of the sequence drawing. Optional; 20 by default."}),
    unary_text(0xD9, "VANTREL_MOL_RENDER_INFO", VNTLDSK_MOLECULE_RENDER_INFO,
               "Produces condensed or full-structure molecule rendering info for the supplied "
               "protein entry. If the input is an MDL molfile the molecule is rendered directly "
               "from the connection table without further conversion.",
               optional_text("structure_format", "",
                             "Drawing options such as expansion-mode=all or label-name=on. "
                             "Optional; empty for the condensed drawing.")),
    unary_text(0xDA, "VANTREL_NORM_SEQUENCE", VNTLDSK_NORMALIZED_SEQUENCE,
               "The ordered expressed plain-sequence chains of the supplied protein entry. "
               "Chains are separated by periods. Cyclic chains are normalized to ensure "
               "identical sort order regardless of in-chain rotation."),
    unary_text(0xDB, "VANTREL_NORM_SEQUENCE_CHKSUM", VNTLDSK_NORMALIZED_SEQUENCE_MD5,
               "Runs norm_sequence() and then returns the MD5 checksum of the output from "
               "norm_sequence()."),
    unary_text(0xDC, "VANTREL_NORM_PROTEIN", VNTLDSK_CANONICAL_HVK,
               "The ordered expressed chains of the supplied protein entry. This is similar to "
               "norm_sequence(), except that the output is HVK so the full chemistry is "
               "preserved. Having the full chemistry annotations present enables structural "
               "comparison."),
    unary_text(0xDD, "VANTREL_NORM_PROTEIN_CHKSUM", VNTLDSK_CANONICAL_HVK_MD5,
               "Runs norm_protein() and then returns the MD5 checksum of the output from "
               "norm_protein()."),
    unary_text(0xDE, "VANTREL_PROTEIN_KEY", VNTLDSK_PROTEIN_KEY,
               "The protein key are the ordered expressed chains of the supplied protein entry, "
               "with InChI keys used to represent modified residues. This produces a "
               "structurally unique key."),
    unary_text(0xDF, "VANTREL_PROTEIN_KEY_CHKSUM", VNTLDSK_PROTEIN_KEY_MD5,
               "Runs protein_key() and then returns the MD5 checksum of the output from "
               "protein_key()."),
    unary_text(0xE0, "VANTREL_SEQUENCE_FINGERPRINT", VNTLDSK_FINGERPRINT,
               "Feature bitmap fingerprint of sequence for calculating similarity measures."),
    unary_text(0xE1, "VANTREL_INCHI_STRING", VNTLDSK_INCHI,
               "The InChI string of the supplied protein entry or molecule. If the input is a "
               "protein entry, the corresponding full structure will be built and the InChI "
               "string calculated for that structure."),
    unary_text(0xE2, "VANTREL_INCHI_KEY", VNTLDSK_INCHI_KEY,
               "The InChI key of the supplied protein entry or molecule. If the input is a "
               "protein entry, the corresponding full structure will be built and the InChI key "
               "calculated for that structure."),
    unary_text(0xE3, "VANTREL_LIST", VNTLDSK_RESIDUE_LISTING,
               "Lists all terminals and residues of the supplied protein entry. Output is a "
               "TAB-delimited table."),
    number(0xE4, "VANTREL_FULL_SEQUENCE_MW", ValueKind::Double, CoreCall::ProteinMw,
           VNTLDSK_SEQUENCE_AVERAGE_MASS, {kProtein},
           "The simple average molecular weight of the protein entry sequence. The mass is "
           "computed as by the average-mass algorithm of the ExPASy Compute pI/Mw tool."),
    number(0xE5, "VANTREL_MW_AVG", ValueKind::Double, CoreCall::ProteinMw, VNTLDSK_AVERAGE_MASS,
           {kProtein},
           "Average molecular weight of the chemical structure represented by the supplied "
           "protein entry or molfile. Vantrel uses the IUPAC 2007 atomic masses (Atomic weights "
           "of the elements 2007, IUPAC Technical Report)."),
    number(0xE6, "VANTREL_MW_MONO", ValueKind::Double, CoreCall::ProteinMw,
           VNTLDSK_MONOISOTOPIC_MASS, {kProtein},
           "Mono-isotopic molecular weight of the chemical structure represented by the "
           "supplied protein entry or molfile. Vantrel uses the UniMod masses (the element "
           "masses of the Unimod database of protein modifications)."),
    text_of(0xE7, "VANTREL_KIVREL_DIFF", CoreCall::BinaryProteinFunc, VNTLDSK_KIVREL_DIFF,
            {kProtein, kReference,
             optional_text("diff_format", "",
                           "Up to three letters: * names the reference, L puts chain letters "
                           "in every locant, D lists deleted residues. Optional.")},
            "Calculates the Kivrel expression that will produce the given protein when applied "
            "to the reference protein."),
    text_of(0xE8, "VANTREL_KIVREL_APPLIED", CoreCall::BinaryProteinFunc, VNTLDSK_KIVREL_APPLIED,
            {text("kivrel_expression", "The Kivrel expression to apply."), kReference},
            "Returns a protein derivative produced by applying the Kivrel expression to the "
            "reference protein."),
    number(0xE9, "VANTREL_KIVREL_DISTANCE", ValueKind::Integer, CoreCall::BinaryProteinFunc,
           VNTLDSK_KIVREL_DISTANCE, {kProtein, kReference},
           "Calculates the distance between two protein entries, expressed as the number of "
           "Kivrel edits required to get from the given protein to the reference protein."),
    number(0xEA, "VANTREL_TANIMOTO_SCORE", ValueKind::Double, CoreCall::FingerprintDistance, 0,
           {text("fingerprint1", "A fingerprint from VANTREL_SEQUENCE_FINGERPRINT."),
            text("fingerprint2", "A second fingerprint from VANTREL_SEQUENCE_FINGERPRINT.")},
           "Calculates the similarity between two feature bitmaps using the tanimoto metric."),
    number(0xEB, "VANTREL_FORMULA_MASS_AVG", ValueKind::Double, CoreCall::UnaryFormulaFunc,
           VNTLDSK_FORMULA_AVERAGE_MASS, {kFormula},
           "Average molecular weight of the supplied sum formula."),
    number(0xEC, "VANTREL_FORMULA_MASS_MONO", ValueKind::Double, CoreCall::UnaryFormulaFunc,
           VNTLDSK_FORMULA_MONOISOTOPIC_MASS, {kFormula},
           "Mono-isotopic molecular weight of the supplied sum formula."),
    text_of(0xED, "VANTREL_FORMULA_ADD", CoreCall::BinaryFormulaFunc2, VNTLDSK_FORMULA_ADD,
            {text("formula1", "The first sum formula."),
             text("formula2", "The sum formula to add."), kResultFormat},
            "Adds two sum formulas."),
    text_of(0xEE, "VANTREL_FORMULA_SUB", CoreCall::BinaryFormulaFunc2, VNTLDSK_FORMULA_SUBTRACT,
            {text("formula1", "The sum formula to subtract from."),
             text("formula2", "The sum formula to subtract."), kResultFormat},
            "Subtracts the second sum formula from the first."),
    text_of(0xEF, "VANTREL_FORMULA_MULT", CoreCall::BinaryFormulaFunc2, VNTLDSK_FORMULA_MULTIPLY,
            {kFormula,
             {"multiplier", ValueKind::Integer, nullptr,
              "The whole number that multiplies every element count."},
             kResultFormat},
            "Multiplies a sum formula by an integer number. This means that all element counts "
            "will be multiplied by the integer number."),
    number(0xF0, "VANTREL_FORMULA_ELEMENT_COUNT", ValueKind::Integer, CoreCall::FormulaElementCount,
           0, {kFormula, text("element_symbol", "The symbol of the element to count, such as C.")},
           "Extracts the number of atoms of a given element within a sum formula."),
    server(0x191, "SaveAsMolfile",
           {text("AProteinText"), text("AFileName"), integer("AMolfileFormat")}, {},
           "Saves a protein or molfile as a molfile file (format 1 expanded, 2 condensed)."),
    server(
        0x192, "SaveRenderInfo",
        {text("ProteinInfo"), text("ProteinText"), text("FileName"), integer("SeqResiduesPerLine"),
         boolean("Seq3LetterCodes"), text("MolRenderingFormat"), boolean("Mol3LetterCodes")},
        {}, "Writes the five-line preview file of a protein."),
    // The core library's own message, unchanged.
    {0x193,
     "Reset",
     {},
     ValueKind::None,
     CoreCall::Server,
     0,
     ErrorForm::Raw,
     0,
     "Resets the core library."},
    server(0x195, "RaiseLatestError", {}, {}, "Fails with the core library's latest error."),
    server(0x201, "ConfigGetValue", {text("ASection"), text("AKey"), text("ADefault")},
           {text("AValue")}, "A per-user configuration value, or the default when absent."),
    server(0x202, "ConfigSetValue", {text("ASection"), text("AKey"), text("AValue")}, {},
           "Sets a per-user configuration value in memory."),
    server(0x203, "ConfigSaveValues", {}, {}, "Saves the configuration values set."),
    server(0x301, "SDCreateFile", {text("AFileName"), boolean("OutputCondensedMols")}, {},
           "Opens an SD file for writing."),
    server(0x302, "SDCloseFile", {}, {}, "Closes the SD file being written."),
    server(0x303, "SDWriteMol", {text("ProteinText")}, {}, "Writes a record's molfile."),
    // The value is an automation variant: a text or a number, passed on as it came.
    server(0x304, "SDWriteField", {text("AFieldName"), text("AValue")}, {},
           "Writes one data item of the record."),
    server(0x305, "SDEndRecord", {}, {}, "Ends the record."),
    server(0x306, "SDOpenFile", {text("AFileName")}, {}, "Opens an SD file for reading."),
    server(0x30A, "SDCloseInputFile", {}, {}, "Closes the SD file being read."),
    server(0x307, "SDGetMol", {boolean("ConvertToHvk")}, {text("Structure"), text("ErrMsg")},
           "The current record's structure, as a molfile or HVK text."),
    server(0x308, "SDGetField", {text("AFieldName")}, {text("Value")},
           "The value of a data item of the current record."),
    // Byte counts are 64-bit; a double holds them exactly up to 2^53.
    server(0x309, "SDNextRecord", {},
           {boolean("EofReached"), {"BytesRead", ValueKind::Double, nullptr}},
           "Reads the next record: true when one was read."),
    server(0x30B, "SDFieldList", {}, {text("FieldList")},
           "The data item names of the current record."),
    server(0x320, "HelpStringGetValue", {text("ItemIdent")}, {text("Name"), text("Description")},
           "Help texts of an item."),
    server(0x385, "ReadMolfileAsHvk", {text("AMolfileFilename")}, {text("AHvkText")},
           "Reads a molfile file as HVK text."),
    server(0x386, "ReadPDBfileAsHvk", {text("APDBfileFilename")}, {text("AHvkText")},
           "Reads a PDB file as HVK text."),
};

// The cell renderer's worksheet function: it records that the named picture is due for drawing
// again and gives back the molecule, which the cell shows.
constexpr MethodSpec kRendererWorksheetMethods[] = {
    {801,
     "VANTREL_IMAGE",
     {text("picture_name",
           "A name unique in the document, then optionally | and the drawing: SEQ1 or SEQ0 "
           "(sequence) or MOL1 or MOL0 (structure)."),
      text("molecule", "The protein or molecule to draw, usually a cell with its text.")},
     ValueKind::Text,
     CoreCall::Server,
     0,
     ErrorForm::Raw,
     0,
     "Shows a picture of the molecule or sequence, anchored to this cell. The picture name may "
     "be followed by \"|\" and the picture's format options (SEQ0, SEQ1R30, MOL0...)."},
};

// Compares byte by byte after std::toupper. The cast to unsigned char keeps bytes above 0x7F in
// the range toupper accepts. std::ranges::equal also returns false when the lengths differ, so a
// prefix never matches: "vantrel_id" equals "VANTREL_ID", but "VANTREL_I" does not.
bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

}  // namespace

// Counts entries up to the first one with a null name; anything after that slot is ignored. For
// VANTREL_FORMULA_ADD the array holds formula1, formula2, result_format and four empty entries, so
// the count is 3. A row with all kMaxParameters slots named, as SaveRenderInfo has, gives 7.
std::size_t MethodSpec::parameter_count() const {
    return static_cast<std::size_t>(
        std::ranges::find_if(parameters, [](const ParameterSpec& p) { return p.name == nullptr; }) -
        parameters.begin());
}

// Applies the same rule to outputs through a projection onto name: SDNextRecord gives 2,
// SDGetField gives 1 and SDCloseFile gives 0.
std::size_t MethodSpec::output_count() const {
    return static_cast<std::size_t>(std::ranges::find(outputs, nullptr, &ParameterSpec::name) -
                                    outputs.begin());
}

// The span covers the whole constant array, server rows included. It lives for the whole run, so
// callers may keep pointers into it.
std::span<const MethodSpec> method_table() {
    return kMethods;
}

// These rows are not in kMethods, so find_method never returns VANTREL_IMAGE and cell_functions
// never includes it.
std::span<const MethodSpec> renderer_worksheet_methods() {
    return kRendererWorksheetMethods;
}

// Ends at the first row whose core_call is Server, which in kMethods is SaveAsMolfile, so
// VANTREL_VERSION through VANTREL_FORMULA_ELEMENT_COUNT are returned. If no row were Server, find
// would return the end and the span would hold the whole table.
std::span<const MethodSpec> cell_functions() {
    const auto end = std::ranges::find(kMethods, CoreCall::Server, &MethodSpec::core_call);
    return {std::begin(kMethods), end};
}

// A linear scan that returns the first row with that dispid. The pointer refers into the static
// table, so it stays valid. The renderer worksheet rows, such as dispid 801, are not searched.
const MethodSpec* find_method(std::int32_t dispid) {
    const auto found = std::ranges::find(kMethods, dispid, &MethodSpec::dispid);
    return found != std::end(kMethods) ? &*found : nullptr;
}

// Also linear, comparing with same_name, and the first matching row wins; "reset" finds the Reset
// row.
const MethodSpec* find_method(std::string_view name) {
    const auto found = std::ranges::find_if(
        kMethods, [&](const MethodSpec& m) { return same_name(m.name, name); });
    return found != std::end(kMethods) ? &*found : nullptr;
}

// These strings are what the JSON writer emits for result, parameter and output kinds, so renaming
// one changes the generated description. The return after the switch is reached only for a value
// outside the enumerators, which it maps to "none".
std::string_view kind_name(ValueKind kind) {
    switch (kind) {
        case ValueKind::None:
            return "none";
        case ValueKind::Text:
            return "text";
        case ValueKind::Integer:
            return "integer";
        case ValueKind::Double:
            return "double";
        case ValueKind::Boolean:
            return "boolean";
    }
    return "none";
}

// Names the wrapper each row calls, as written to the JSON core_call field. A value outside the
// enumerators yields an empty string.
std::string_view core_call_name(CoreCall call) {
    switch (call) {
        case CoreCall::VersionString:
            return "CoreVersionString";
        case CoreCall::UnaryProteinFunc:
            return "CoreUnaryProteinFunc";
        case CoreCall::ProteinMw:
            return "CoreProteinMw";
        case CoreCall::BinaryProteinFunc:
            return "CoreBinaryProteinFunc";
        case CoreCall::FingerprintDistance:
            return "CoreFingerprintDistance";
        case CoreCall::UnaryFormulaFunc:
            return "CoreUnaryFormulaFunc";
        case CoreCall::BinaryFormulaFunc2:
            return "CoreBinaryFormulaFunc2";
        case CoreCall::FormulaElementCount:
            return "CoreFormulaElementCount";
        case CoreCall::Server:
            return "Server";
    }
    return "";
}

// The JSON names differ from the enumerator names, so Raw is written as "unchanged". A value
// outside the enumerators yields an empty string.
std::string_view error_form_name(ErrorForm form) {
    switch (form) {
        case ErrorForm::Raw:
            return "unchanged";
        case ErrorForm::Cleaned:
            return "cleaned";
        case ErrorForm::Shown:
            return "shown";
    }
    return "";
}

}  // namespace quorvane::sheetserver

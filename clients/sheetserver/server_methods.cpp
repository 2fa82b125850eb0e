// The methods of VantrelFunctions that do the server's own work around the cell functions:
// molfile and preview files, settings, SD files and the PDB plug-in.
#include <charconv>
#include <filesystem>

#include "clients/shared/client_error.h"
#include "clients/shared/file_utils.h"
#include "clients/shared/preview_file.h"
#include "clients/shared/sd_file_writer.h"
#include "clients/shared/utf8_text.h"
#include "clients/sheetserver/error_text.h"
#include "clients/sheetserver/rdkit_plugin.h"
#include "clients/sheetserver/server_files.h"
#include "clients/sheetserver/value_text.h"
#include "clients/sheetserver/vantrel_functions.h"
#include "core/api/vantrel_desktop.h"

namespace quorvane::sheetserver {

namespace {

// The options text for a condensed molfile. SaveAsMolfile passes it for format 2, and SDWriteMol
// passes it when the output file was created with OutputCondensedMols.
constexpr const char* kCondensed = "expansion-mode=condensed";

// Only the counts line is checked: the fourth line must be at least 39 characters long and hold
// "V2000" or "V3000" in columns 35 to 39. A text with fewer than five lines is never taken as a
// molfile. Nothing else in the text is parsed.
bool is_molfile(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.size() < 5 || lines[3].size() < 39) {
        return false;
    }
    const std::string_view version = lines[3].substr(34, 5);
    return version == "V2000" || version == "V3000";
}

// Booleans pass as they are, and numbers are true when nonzero. Text is accepted only in the
// spellings listed: "-1" is the automation value of True. Any other text, such as "yes" or an
// empty one, throws.
bool boolean_argument(const Value& value) {
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag;
    }
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        return *integer != 0;
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return *real != 0;
    }
    const std::string text = value_text(value);
    if (text == "1" || text == "-1" || text == "TRUE" || text == "True" || text == "true") {
        return true;
    }
    if (text == "0" || text == "FALSE" || text == "False" || text == "false") {
        return false;
    }
    throw std::runtime_error("\"" + text + "\" is not a valid Boolean value.");
}

// The text form of an SD field value: numbers as the shortest text that reads back the same,
// whatever the locale.
std::string sd_field_value_text(const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        // An automation Boolean as text.
        return *flag ? "True" : "False";
    }
    // 64 bytes hold any int32 or the shortest round-trip form of any double, so end.ptr always
    // marks the end of the text. to_chars ignores the locale, so 1.5 gives "1.5" even where printf
    // would give "1,5".
    char buffer[64];
    std::to_chars_result end{};
    if (const auto* integer = std::get_if<std::int32_t>(&value)) {
        end = std::to_chars(buffer, buffer + sizeof buffer, *integer);
    } else if (const auto* real = std::get_if<double>(&value)) {
        end = std::to_chars(buffer, buffer + sizeof buffer, *real);
    } else {
        // Reached when the argument is omitted, because given() returns an empty Value rather than
        // the parameter's default.
        throw std::runtime_error("The SD field value is missing.");
    }
    return std::string(buffer, end.ptr);
}

// The whole text must be digits with an optional leading minus: "7" gives 7, while "7x", " 7",
// "+7" and "" all throw. A number outside the range of int also throws, because from_chars then
// reports result_out_of_range.
int integer_argument(const std::string& text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw std::runtime_error("'" + text + "' is not a valid integer value");
    }
    return number;
}

// A file read whole for the core library: regular and bounded (ReadImportFile), each line read as
// the SD reader reads it, Windows-1252 when it is not UTF-8, and ended by CR LF.
std::string imported_text(const std::string& file) {
    return JoinCrLf(client::lines_utf8_or_windows_1252(ReadImportFile(file)));
}

// A reader's message about the text of a file, with the file named where the reader named the
// stream it read the file's lines from.
std::string file_named(const std::string& message, const std::string& file) {
    return client::WithReadSourceNamed(message, "'" + file + "'");
}

}  // namespace

// Loaded on first use and then kept for the object's lifetime. The Config handlers call this first
// so that config_ exists before they dereference it.
IniFile& VantrelFunctions::open_config() {
    if (!config_) {
        const std::string path = client::GetUserConfigIniPath("VantrelForSpreadsheets");
        config_ = LoadIniFile(path);
    }
    return *config_;
}

// The SD write handlers call this before anything else, so that with no open writer they fail with
// this message. SDCloseFile calls it only for that check.
client::SDFileWriter& VantrelFunctions::output_sd_file() {
    if (!sd_output_) {
        throw std::runtime_error("There is no output SD file open.");
    }
    return *sd_output_;
}

// Same check for the reading side: every SD read handler except SDCloseInputFile goes through
// here.
client::TSDFileReader& VantrelFunctions::input_sd_file() {
    if (!sd_reader_) {
        throw std::runtime_error("There is no input SD file open.");
    }
    return *sd_reader_;
}

// A server method's arguments, taken by the parameter names of its method-table row.
class ServerArguments {
  public:
    // Holds references, not copies, so the method row, the arguments and the texts must outlive
    // it. call_server builds one for the length of a single handler call. texts_ is indexed by
    // parameter position, like arguments_.
    ServerArguments(const MethodSpec& method, std::span<const Value> arguments,
                    const std::vector<std::string>& texts)
        : method_(method), arguments_(arguments), texts_(texts) {}

    // As text, the default filled in for an omitted argument.
    const std::string& text(std::string_view name) const { return texts_[index(name)]; }
    int integer(std::string_view name) const { return integer_argument(text(name)); }
    bool flag(std::string_view name) const { return boolean_argument(value(name)); }
    // As it came; the parameter's text (its default) when omitted.
    Value value(std::string_view name) const {
        // An argument that was passed and is not empty is returned with its own type. Otherwise
        // the parameter's text is returned as a string, which for an omitted argument is the
        // default filled in.
        const std::size_t i = index(name);
        if (i < arguments_.size() && kind_of(arguments_[i]) != ValueKind::None) {
            return arguments_[i];
        }
        return texts_[i];
    }
    // As it came; none when omitted.
    Value given(std::string_view name) const {
        const std::size_t i = index(name);
        // Unlike value(), no default is used here: an argument beyond those passed gives an empty
        // Value, which sd_field_value_text refuses.
        return i < arguments_.size() ? arguments_[i] : Value{};
    }

  private:
    // A linear search by exact name. An unknown name can only come from a handler in this file
    // asking for a parameter its row lacks, hence logic_error rather than runtime_error.
    std::size_t index(std::string_view name) const {
        for (std::size_t i = 0; i < method_.parameter_count(); ++i) {
            if (name == method_.parameters[i].name) {
                return i;
            }
        }
        throw std::logic_error(std::string(method_.name) + " has no parameter " +
                               std::string(name) + ".");
    }

    const MethodSpec& method_;
    std::span<const Value> arguments_;
    const std::vector<std::string>& texts_;
};

// The handler of each server row of the method table, by the row's name.
struct ServerMethodHandlers {
    using Handler = std::vector<Value> (*)(VantrelFunctions& self, const ServerArguments& in);
    struct Row {
        std::string_view name;
        Handler handler;
    };
    static std::span<const Row> rows();
};

std::span<const ServerMethodHandlers::Row> ServerMethodHandlers::rows() {
    using F = VantrelFunctions;
    using In = const ServerArguments&;
    // Built once on first use. The lambdas capture nothing, so each converts to a plain Handler
    // pointer. The row names are what call_server matches against and what server_method_names
    // reports.
    static const Row kRows[] = {
        {"SaveAsMolfile",
         [](F& self, In in) -> std::vector<Value> {
             std::string molfile = in.text("AProteinText");
             // A text that is already a molfile is written as it is, so the format argument is
             // checked only for other texts; a molfile saved with format 7 still succeeds.
             if (!is_molfile(molfile)) {
                 const int format = in.integer("AMolfileFormat");
                 if (format != 1 && format != 2) {
                     throw std::runtime_error("Invalid molfile format requested (" +
                                              std::to_string(format) + ").");
                 }
                 // Format 1 gives the core's default molfile; format 2 passes kCondensed.
                 molfile = self.core_.unary_protein_func(
                     in.text("AProteinText"), VNTLDSK_AS_MOLFILE, format == 2 ? kCondensed : "");
             }
             // Written beside the old file and renamed, so a failure leaves the old one whole.
             client::WritePreviewFile(in.text("AFileName"), JoinCrLf(molfile));
             return {};
         }},
        {"ReadMolfileAsHvk",
         [](F& self, In in) -> std::vector<Value> {
             // A reference into the caller's texts, which outlive the handler, so it is still
             // valid in the catch block below.
             const std::string& file = in.text("AMolfileFilename");
             try {
                 return {self.core_.unary_protein_func(imported_text(file), VNTLDSK_AS_HVK, "")};
             } catch (const std::exception& error) {
                 // The core library read the file's lines as a stream: name the file.
                 const std::string named = file_named(error.what(), file);
                 // When WithReadSourceNamed changed nothing, the message named no stream: the
                 // original exception is rethrown with its own type. Otherwise a runtime_error
                 // carrying the file's name replaces it.
                 if (named == error.what()) {
                     throw;
                 }
                 throw std::runtime_error(named);
             }
         }},
        {"ReadPDBfileAsHvk",
         [](F& self, In in) -> std::vector<Value> {
             // The PDB text is first turned into a molfile by the RDKit plug-in found under the
             // core's home folder; only that molfile reaches the core for conversion to HVK.
             const std::string molfile = RDKitPdbAsMolfile(
                 self.core_.home_dir(), imported_text(in.text("APDBfileFilename")));
             return {self.core_.unary_protein_func(molfile, VNTLDSK_AS_HVK, "")};
         }},
        {"SaveRenderInfo",
         [](F& self, In in) -> std::vector<Value> {
             // preview_file_text turns core failures into a message preview, so here only reading
             // the arguments or writing the file can throw.
             client::WritePreviewFile(in.text("FileName"), self.preview_file_text(in));
             return {};
         }},
        {"Reset",
         [](F& self, In) -> std::vector<Value> {
             self.core_.reset();
             return {};
         }},
        {"RaiseLatestError",
         [](F& self, In) -> std::vector<Value> {
             // An empty message means there is no latest error, and the method returns nothing.
             const std::string message = self.core_.latest_error_message();
             if (!message.empty()) {
                 throw std::runtime_error(message);
             }
             return {};
         }},
        {"ConfigGetValue",
         [](F& self, In in) -> std::vector<Value> {
             // The default is returned when the section or the key is absent, not when the stored
             // value is empty.
             return {self.open_config()
                         .Get(in.text("ASection"), in.text("AKey"))
                         .value_or(in.text("ADefault"))};
         }},
        {"ConfigSetValue",
         [](F& self, In in) -> std::vector<Value> {
             // The change is recorded twice: config_changes_ collects only what this object set,
             // for saving, and config_ makes it visible to this object's reads at once, saved or
             // not.
             self.open_config();
             self.config_changes_.Set(in.text("ASection"), in.text("AKey"), in.text("AValue"));
             self.config_->Set(in.text("ASection"), in.text("AKey"), in.text("AValue"));
             return {};
         }},
        {"ConfigSaveValues",
         [](F& self, In) -> std::vector<Value> {
             // Only this object's changes are written, so keys another object saved in the
             // meantime survive. The file is then reloaded and the changes merged back on top.
             // config_changes_ is not cleared, so a later save writes these keys again.
             self.open_config();
             const std::string path = client::GetUserConfigIniPath("VantrelForSpreadsheets");
             SaveIniChanges(path, self.config_changes_);
             // Keys other objects saved become visible too.
             self.config_ = LoadIniFile(path);
             self.config_->Merge(self.config_changes_);
             return {};
         }},
        {"SDCreateFile",
         [](F& self, In in) -> std::vector<Value> {
             // Each object writes one SD file at a time; a second SDCreateFile fails, naming the
             // file being written.
             if (self.sd_output_) {
                 throw std::runtime_error("The file \"" + self.sd_output_->FileName() +
                                          "\" is currently being written to by SD file "
                                          "operations. Close it first.");
             }
             self.sd_output_ = std::make_unique<client::SDFileWriter>(in.text("AFileName"));
             // The flag stays in force for every SDWriteMol until the file is closed.
             self.sd_output_condensed_ = in.flag("OutputCondensedMols");
             return {};
         }},
        {"SDCloseFile",
         [](F& self, In) -> std::vector<Value> {
             self.output_sd_file();
             // The writer is moved out before Close, so sd_output_ is empty even if Close throws,
             // and a new file can then be created.
             std::unique_ptr<client::SDFileWriter> writer = std::move(self.sd_output_);
             writer->Close();
             return {};
         }},
        {"SDWriteMol",
         [](F& self, In in) -> std::vector<Value> {
             client::SDFileWriter& writer = self.output_sd_file();
             writer.WriteMolfile(
                 self.core_.unary_protein_func(in.text("ProteinText"), VNTLDSK_AS_MOLFILE,
                                               self.sd_output_condensed_ ? kCondensed : ""));
             return {};
         }},
        {"SDWriteField",
         [](F& self, In in) -> std::vector<Value> {
             // given() rather than text(), so a number keeps its type and is formatted by
             // sd_field_value_text (1.5 becomes "1.5"), while an omitted value fails instead of
             // taking a default.
             self.output_sd_file().WriteField(in.text("AFieldName"),
                                              sd_field_value_text(in.given("AValue")));
             return {};
         }},
        {"SDEndRecord",
         [](F& self, In) -> std::vector<Value> {
             self.output_sd_file().EndRecord();
             return {};
         }},
        {"SDOpenFile",
         [](F& self, In in) -> std::vector<Value> {
             if (self.sd_reader_) {
                 throw std::runtime_error("The SD file \"" + self.sd_reader_->FileName() +
                                          "\" is currently being read. Close it first.");
             }
             // The reader is stored only after OpenFile succeeds, so a file that cannot be opened
             // leaves no input file open.
             auto reader = std::make_unique<client::TSDFileReader>();
             reader->OpenFile(in.text("AFileName"));
             self.sd_reader_ = std::move(reader);
             return {};
         }},
        {"SDCloseInputFile",
         [](F& self, In) -> std::vector<Value> {
             // Closing with no input file open does nothing, so it may be called twice.
             self.sd_reader_.reset();
             return {};
         }},
        {"SDNextRecord",
         [](F& self, In) -> std::vector<Value> {
             client::TSDFileReader& reader = self.input_sd_file();
             const bool read = reader.NextRecord();
             // Two outputs: whether a record was read, and the bytes read so far as a double, the
             // number type the spreadsheet takes.
             return {read, static_cast<double>(reader.BytesRead())};
         }},
        {"SDGetMol",
         [](F& self, In in) -> std::vector<Value> {
             const std::string& molfile = self.input_sd_file().Molfile();
             // Without conversion, the second output is an empty error text.
             if (!in.flag("ConvertToHvk")) {
                 return {molfile, std::string()};
             }
             try {
                 return {self.core_.unary_protein_func(molfile, VNTLDSK_AS_HVK, ""), std::string()};
             } catch (const std::exception& error) {
                 // A conversion failure is returned as the second output beside the unconverted
                 // molfile, not thrown, so one bad record does not end a loop over the file.
                 return {molfile, shown_error_text(error.what())};
             }
         }},
        {"SDGetField",
         [](F& self, In in) -> std::vector<Value> {
             return {self.input_sd_file().GetField(in.text("AFieldName"))};
         }},
        {"SDFieldList",
         [](F& self, In) -> std::vector<Value> { return {self.input_sd_file().FieldList()}; }},
        {"HelpStringGetValue",
         [](F&, In in) -> std::vector<Value> {
             const std::string& item = in.text("ItemIdent");
             // ItemIdent must be an integer, or integer_argument throws. Values below 4, negatives
             // included, give the pair "NAME_<item>" and "DESC_<item>" (for "-1", "NAME_-1"); 4
             // and above give two empty strings.
             if (integer_argument(item) < 4) {
                 return {"NAME_" + item, "DESC_" + item};
             }
             return {std::string(), std::string()};
         }},
    };
    return kRows;
}

std::string VantrelFunctions::preview_file_text(const ServerArguments& in) {
    // With no protein text, the preview holds only the info message, and the core is not called.
    if (in.text("ProteinText").empty()) {
        return client::MessagePreviewFileText(in.text("ProteinInfo"));
    }
    try {
        client::RenderInfoPreviewFile preview;
        preview.Info = in.text("ProteinInfo");
        preview.SequenceRenderInfo = core_.unary_protein_func(
            in.text("ProteinText"), VNTLDSK_SEQUENCE_RENDER_INFO, in.text("SeqResiduesPerLine"));
        preview.MoleculeRenderInfo = core_.unary_protein_func(
            in.text("ProteinText"), VNTLDSK_MOLECULE_RENDER_INFO, in.text("MolRenderingFormat"));
        // The arguments ask for three-letter codes, and the preview stores one-letter codes, hence
        // the negation.
        preview.SequenceOneLetterCodes = !in.flag("Seq3LetterCodes");
        preview.MoleculeOneLetterCodes = !in.flag("Mol3LetterCodes");
        return client::PreviewFileText(preview);
    } catch (const std::exception& error) {
        // A damaged database would otherwise be told by SQLite's words alone, without its name.
        const std::string damaged =
            client::DamagedDatabaseText(error.what(), core_.database_file());
        return client::MessagePreviewFileText(
            shown_error_text(damaged.empty() ? error.what() : damaged));
    }
}

std::vector<Value> VantrelFunctions::call_server(const MethodSpec& method,
                                                 std::span<const Value> arguments,
                                                 const std::vector<std::string>& texts) {
    // A server row of the method table with no handler here fails only when called, with this
    // runtime_error.
    for (const ServerMethodHandlers::Row& row : ServerMethodHandlers::rows()) {
        if (row.name == method.name) {
            return row.handler(*this, ServerArguments(method, arguments, texts));
        }
    }
    throw std::runtime_error("No server method " + std::string(method.name) + ".");
}

std::vector<std::string_view> server_method_names() {
    // The handled names in the order of kRows.
    std::vector<std::string_view> names;
    for (const ServerMethodHandlers::Row& row : ServerMethodHandlers::rows()) {
        names.push_back(row.name);
    }
    return names;
}

}  // namespace quorvane::sheetserver

// The methods of VantrelFunctions that do the server's own work around the cell functions:
// molfile and preview files, settings, SD files and the PDB plug-in.
#include <charconv>
#include <filesystem>

#include "clients/shared/file_utils.h"
#include "clients/shared/preview_file.h"
#include "clients/sheetserver/error_text.h"
#include "clients/sheetserver/rdkit_plugin.h"
#include "clients/sheetserver/sd_file_writer.h"
#include "clients/sheetserver/server_files.h"
#include "clients/sheetserver/value_text.h"
#include "clients/sheetserver/vantrel_functions.h"

namespace quorvane::sheetserver {

namespace {

constexpr int kAsHvk = 1008;
constexpr int kAsMolfile = 1013;
constexpr int kSequenceRenderInfo = 1014;
constexpr int kMoleculeRenderInfo = 1015;
constexpr const char* kCondensed = "expansion-mode=condensed";

bool is_molfile(std::string_view text) {
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.size() < 5 || lines[3].size() < 39) {
        return false;
    }
    const std::string_view version = lines[3].substr(34, 5);
    return version == "V2000" || version == "V3000";
}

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

int integer_argument(const std::string& text) {
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        throw std::runtime_error("'" + text + "' is not a valid integer value");
    }
    return number;
}

}  // namespace

IniFile& VantrelFunctions::open_config() {
    if (!config_) {
        const std::string path = client::GetUserConfigIniPath("VantrelForSpreadsheets");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        config_ = LoadIniFile(path);
    }
    return *config_;
}

SDFileWriter& VantrelFunctions::output_sd_file() {
    if (!sd_output_) {
        throw std::runtime_error("There is no output SD file open.");
    }
    return *sd_output_;
}

TSDFileReader& VantrelFunctions::input_sd_file() {
    if (!sd_reader_) {
        throw std::runtime_error("There is no input SD file open.");
    }
    return *sd_reader_;
}

std::vector<Value> VantrelFunctions::call_server(const MethodSpec& method,
                                                 std::span<const Value> arguments,
                                                 const std::vector<std::string>& texts) {
    const std::string_view name = method.name;
    const auto flag = [&](std::size_t i) { return boolean_argument(arguments[i]); };

    if (name == "SaveAsMolfile") {
        std::string molfile = texts[0];
        if (!is_molfile(molfile)) {
            const int format = integer_argument(texts[2]);
            if (format != 1 && format != 2) {
                throw std::runtime_error("Invalid molfile format requested (" +
                                         std::to_string(format) + ").");
            }
            molfile = core_.unary_protein_func(texts[0], kAsMolfile, format == 2 ? kCondensed : "");
        }
        // Written beside the old file and renamed, so a failure leaves the old one whole.
        preview::WritePreviewFile(texts[1], JoinCrLf(molfile));
        return {};
    }
    if (name == "ReadMolfileAsHvk") {
        return {core_.unary_protein_func(JoinCrLf(ReadImportFile(texts[0])), kAsHvk, "")};
    }
    if (name == "ReadPDBfileAsHvk") {
        const std::string molfile =
            RDKitPdbAsMolfile(core_.home_dir(), JoinCrLf(ReadImportFile(texts[0])));
        return {core_.unary_protein_func(molfile, kAsHvk, "")};
    }
    if (name == "SaveRenderInfo") {
        std::string text;
        if (texts[1].empty()) {
            text = preview::MessagePreviewFileText(texts[0]);
        } else {
            try {
                preview::RenderInfoPreviewFile preview;
                preview.Info = texts[0];
                preview.SequenceRenderInfo =
                    core_.unary_protein_func(texts[1], kSequenceRenderInfo, texts[3]);
                preview.MoleculeRenderInfo =
                    core_.unary_protein_func(texts[1], kMoleculeRenderInfo, texts[5]);
                preview.SequenceOneLetterCodes = !flag(4);
                preview.MoleculeOneLetterCodes = !flag(6);
                text = preview::PreviewFileText(preview);
            } catch (const std::exception& error) {
                text = preview::MessagePreviewFileText(clean_error_text(error.what()));
            }
        }
        preview::WritePreviewFile(texts[2], text);
        return {};
    }
    if (name == "Reset") {
        core_.reset();
        return {};
    }
    if (name == "RaiseLatestError") {
        const std::string message = core_.latest_error_message();
        if (!message.empty()) {
            throw std::runtime_error(message);
        }
        return {};
    }
    if (name == "ConfigGetValue") {
        return {open_config().Get(texts[0], texts[1]).value_or(texts[2])};
    }
    if (name == "ConfigSetValue") {
        open_config();
        config_changes_.Set(texts[0], texts[1], texts[2]);
        config_->Set(texts[0], texts[1], texts[2]);
        return {};
    }
    if (name == "ConfigSaveValues") {
        open_config();
        const std::string path = client::GetUserConfigIniPath("VantrelForSpreadsheets");
        SaveIniChanges(path, config_changes_);
        // Keys other objects saved become visible too.
        config_ = LoadIniFile(path);
        config_->Merge(config_changes_);
        return {};
    }
    if (name == "SDCreateFile") {
        if (sd_output_) {
            throw std::runtime_error("The file \"" + sd_output_->FileName() +
                                     "\" is currently being written to by SD file operations. "
                                     "Close it first.");
        }
        sd_output_ = std::make_unique<SDFileWriter>(texts[0]);
        sd_output_condensed_ = flag(1);
        return {};
    }
    if (name == "SDCloseFile") {
        output_sd_file();
        std::unique_ptr<SDFileWriter> writer = std::move(sd_output_);
        writer->Close();
        return {};
    }
    if (name == "SDWriteMol") {
        SDFileWriter& writer = output_sd_file();
        writer.WriteMol(
            core_.unary_protein_func(texts[0], kAsMolfile, sd_output_condensed_ ? kCondensed : ""));
        return {};
    }
    if (name == "SDWriteField") {
        output_sd_file().WriteField(texts[0], arguments.size() > 1 ? arguments[1] : Value{});
        return {};
    }
    if (name == "SDEndRecord") {
        output_sd_file().EndRecord();
        return {};
    }
    if (name == "SDOpenFile") {
        if (sd_reader_) {
            throw std::runtime_error("The SD file \"" + sd_reader_->FileName() +
                                     "\" is currently being read. Close it first.");
        }
        auto reader = std::make_unique<TSDFileReader>();
        reader->OpenFile(texts[0]);
        sd_reader_ = std::move(reader);
        return {};
    }
    if (name == "SDCloseInputFile") {
        sd_reader_.reset();
        return {};
    }
    if (name == "SDNextRecord") {
        TSDFileReader& reader = input_sd_file();
        const bool read = reader.NextRecord();
        return {read, static_cast<double>(reader.BytesRead())};
    }
    if (name == "SDGetMol") {
        const std::string& molfile = input_sd_file().Molfile();
        if (!flag(0)) {
            return {molfile, std::string()};
        }
        try {
            return {core_.unary_protein_func(molfile, kAsHvk, ""), std::string()};
        } catch (const std::exception& error) {
            return {molfile, clean_error_text(error.what())};
        }
    }
    if (name == "SDGetField") {
        return {input_sd_file().GetField(texts[0])};
    }
    if (name == "SDFieldList") {
        return {input_sd_file().FieldList()};
    }
    if (name == "HelpStringGetValue") {
        if (integer_argument(texts[0]) < 4) {
            return {"NAME_" + texts[0], "DESC_" + texts[0]};
        }
        return {std::string(), std::string()};
    }
    throw std::runtime_error("No server method " + std::string(name) + ".");
}

}  // namespace quorvane::sheetserver

/*
 * Writes the method table as a JSON document by plain string building, with no JSON library.
 * method_table_json puts the library, interface and class identities first, then the rows of
 * method_table() and renderer_worksheet_methods() as two arrays. methods_json joins rows,
 * method_json writes one row with its counted parameter and output lists, and quoted escapes every
 * text value.
 */
#include "clients/sheetserver/method_table_json.h"

#include <cstdio>

#include "clients/sheetserver/method_table.h"

namespace quorvane::sheetserver {

namespace {

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string field(std::string_view name, const std::string& json_value) {
    return quoted(name) + ": " + json_value;
}

// optional comes from whether default_value is set, and the default and help keys appear only when
// their pointers are non-null. For example, integer("AMolfileFormat") yields only name, kind
// "integer" and optional false.
std::string parameter_json(const ParameterSpec& parameter) {
    std::string out = "{" + field("name", quoted(parameter.name)) + ", " +
                      field("kind", quoted(kind_name(parameter.kind))) + ", " +
                      field("optional", parameter.default_value ? "true" : "false");
    if (parameter.default_value != nullptr) {
        out += ", " + field("default", quoted(parameter.default_value));
    }
    if (parameter.help != nullptr) {
        out += ", " + field("help", quoted(parameter.help));
    }
    return out + "}";
}

// Only the first parameter_count() and output_count() entries are written, so the null-named empty
// slots never reach quoted(). Every row gets an outputs key, an empty array when the method has
// none.
std::string method_json(const MethodSpec& method) {
    std::string parameters;
    for (std::size_t i = 0; i < method.parameter_count(); ++i) {
        parameters += (i ? ", " : "") + parameter_json(method.parameters[i]);
    }
    std::string outputs;
    for (std::size_t i = 0; i < method.output_count(); ++i) {
        outputs += (i ? ", " : "") + parameter_json(method.outputs[i]);
    }
    return "    {" + field("dispid", std::to_string(method.dispid)) + ", " +
           field("name", quoted(method.name)) + ",\n     " +
           field("parameters", "[" + parameters + "]") + ",\n     " +
           field("outputs", "[" + outputs + "]") + ",\n     " +
           field("result", quoted(kind_name(method.result))) + ", " +
           field("core_call", quoted(core_call_name(method.core_call))) + ", " +
           field("function_code", std::to_string(method.function_code)) + ", " +
           field("error_form", quoted(error_form_name(method.error_form))) + ", " +
           field("max_result_utf16", std::to_string(method.max_result_utf16)) + ",\n     " +
           field("help", quoted(method.help)) + "}";
}

// Rows are separated by a comma and a newline. An empty span yields brackets around an empty line.
std::string methods_json(std::span<const MethodSpec> methods) {
    std::string out;
    for (const MethodSpec& method : methods) {
        out += (out.empty() ? "" : ",\n") + method_json(method);
    }
    return "[\n" + out + "\n  ]";
}

}  // namespace

// The object ends with a newline after its closing brace, so the output is a complete text file.
std::string method_table_json() {
    return "{\n  " + field("library", quoted(kLibraryName)) + ",\n  " +
           field("library_id", quoted(kLibraryId)) + ",\n  " +
           field("interface", quoted(kInterfaceName)) + ",\n  " +
           field("interface_id", quoted(kInterfaceId)) + ",\n  " +
           field("class", quoted(kClassName)) + ",\n  " + field("class_id", quoted(kClassId)) +
           ",\n  " + field("prog_id", quoted(kProgId)) + ",\n  " +
           field("methods", methods_json(method_table())) + ",\n  " +
           field("worksheet_methods", methods_json(renderer_worksheet_methods())) + "\n}\n";
}

}  // namespace quorvane::sheetserver

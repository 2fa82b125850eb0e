// The native Calc add-in: the worksheet functions of the Vantrel functions server as a UNO
// component in the office process, forwarding each call to the one server process of this
// office (shared_server.h), and that server offered to the Python menu commands.
//
// A function that fails raises IllegalArgumentException, which Calc shows as Err:502 (so
// ISERROR() is TRUE); its text is kept as the latest error for the menu's explanation.
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XServiceName.hpp>
#include <com/sun/star/sheet/XAddIn.hpp>
#include <com/sun/star/sheet/XCompatibilityNames.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/factory.hxx>
#include <cppuhelper/implbase2.hxx>
#include <cppuhelper/implbase5.hxx>
#include <cppuhelper/implementationentry.hxx>
#include <cppuhelper/supportsservice.hxx>
#include <cppuhelper/weakref.hxx>
#include <org/quorvane/vantrel/XVantrelFunctions.hpp>
#include <org/quorvane/vantrel/XVantrelServer.hpp>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "clients/sheetserver/calc/addin_home.h"
#include "clients/sheetserver/calc/addin_values.h"
#include "clients/sheetserver/calc/cell_pictures.h"
#include "clients/sheetserver/calc/document_calls.h"
#include "clients/sheetserver/calc/office_events.h"
#include "clients/sheetserver/calc/result_cache.h"
#include "clients/sheetserver/calc/shared_server.h"
#include "clients/sheetserver/error_text.h"
#include "clients/sheetserver/method_table.h"

namespace quorvane::sheetserver {

namespace {

using css::uno::Reference;
using css::uno::Sequence;
using rtl::OUString;
using sheetserver::MethodSpec;

const OUString kFunctionsName = "org.quorvane.vantrel.VantrelFunctions";
const OUString kServerName = "org.quorvane.vantrel.VantrelServer";
const OUString kAddInService = "com.sun.star.sheet.AddIn";
const OUString kCategory = "Add-In";

Launch installed_server() {
    const Home home = find_home();
    return {server_program(home), {"VANTREL_FOR_SPREADSHEETS_5_HOME=" + home.folder}, home.folder};
}

// The arguments of the calls read ahead of Calc at most, so that a document of large cells
// costs no unbounded memory.
constexpr std::size_t kReadAheadBytes = 32u << 20;

// What every instance of the components shares: one server, its answers, the pictures, the
// latest error.
// Made once and never destroyed: the office may still call in while it shuts down, and the
// server ends by itself when the office's end closes its input.
class AddinState {
  public:
    explicit AddinState(const Reference<css::uno::XComponentContext>& context)
        : server_(installed_server, [this](const std::string& event) { on_event(event); }),
          pictures_(context, server_, installed_server) {}

    static AddinState& instance(const Reference<css::uno::XComponentContext>& context) {
        static AddinState* state = new AddinState(context);
        return *state;
    }

    SharedServer& server() { return server_; }
    CellPictures& pictures() { return pictures_; }
    // Once a process, outside the making of the state: the office is asked for its documents,
    // which may wait for its lock.
    void watch_office_once(const Reference<css::uno::XComponentContext>& context) {
        if (!watching_.exchange(true)) {
            watch_office(context, pictures_, server_);
        }
    }

    // A worksheet function's answer given before, if it still holds; asked_at is what
    // remember() needs to know when the question was asked.
    std::optional<Answer> answered(std::int32_t dispid,
                                   const std::vector<sheetserver::Value>& arguments,
                                   std::uint64_t& asked_at) {
        follow_server();
        return answers_.find(dispid, arguments, asked_at);
    }
    void remember(std::int32_t dispid, const std::vector<sheetserver::Value>& arguments,
                  Answer answer, std::uint64_t asked_at) {
        follow_server();
        answers_.store(dispid, arguments, std::move(answer), asked_at);
    }

    // While Calc loads a document it calculates every cell, one call after another, each a
    // round trip to the server. So at a loading document's first call its other calls are
    // read and asked as one stream, and their answers kept as any answer is: the cells then
    // find them. Nothing is read for a loaded document, whose first call may be one edited
    // cell, nor when no answer would be kept.
    void read_ahead(const Reference<css::beans::XPropertySet>& document) {
        if (!document.is() || !first_call_of(document) || !loading(document)) {
            return;
        }
        follow_server();
        if (!answers_.keeping()) {
            return;
        }
        std::vector<Question> questions;
        std::uint64_t asked_at = 0;
        try {
            for (Question& question : document_questions(document, kReadAheadBytes)) {
                if (!answers_.find(question.dispid, question.arguments, asked_at)) {
                    questions.push_back(std::move(question));
                }
            }
        } catch (const css::uno::Exception&) {
            return;  // a document that cannot be read is calculated cell by cell
        } catch (const CallFailed&) {
            return;
        }
        if (questions.empty()) {
            return;
        }
        const auto given = server_.invoke_all(Target::Functions, questions);
        for (std::size_t i = 0; i < questions.size(); ++i) {
            if (given[i]) {
                remember(questions[i].dispid, questions[i].arguments, *given[i], asked_at);
            }
        }
        std::lock_guard lock(mutex_);
        asked_ahead_ += questions.size();
    }
    std::uint64_t asked_ahead() {
        std::lock_guard lock(mutex_);
        return asked_ahead_;
    }

    void set_latest_error(const std::string& text) {
        std::lock_guard lock(mutex_);
        latest_error_ = text;
    }
    std::string latest_error() {
        std::lock_guard lock(mutex_);
        return latest_error_;
    }

  private:
    void on_event(const std::string& event) { pictures_.on_event(event); }

    // True once for each document: its first call. Documents are held weakly, those closed
    // since are forgotten.
    bool first_call_of(const Reference<css::beans::XPropertySet>& document) {
        // Calc calls for one document after another: the latest needs no lock and no query.
        if (document.get() == latest_document_.load(std::memory_order_relaxed)) {
            return false;
        }
        std::lock_guard lock(mutex_);
        latest_document_ = document.get();
        std::erase_if(called_, [](const css::uno::WeakReference<css::beans::XPropertySet>& known) {
            return !Reference<css::beans::XPropertySet>(known).is();
        });
        for (const auto& known : called_) {
            if (Reference<css::beans::XPropertySet>(known) == document) {
                return false;
            }
        }
        called_.emplace_back(document);
        return true;
    }

    static bool loading(const Reference<css::beans::XPropertySet>& document) {
        try {
            bool loaded = true;
            return (document->getPropertyValue("IsLoaded") >>= loaded) && !loaded;
        } catch (const css::uno::Exception&) {
            return false;
        }
    }

    // A server started anew may work in another home: answers are kept afresh, for its
    // database folder.
    void follow_server() {
        std::lock_guard lock(mutex_);
        const std::uint64_t starts = server_.starts();
        if (starts != answered_starts_) {
            answered_starts_ = starts;
            const std::string home = server_.home();
            answers_.watch(home.empty() ? "" : home + "/db");
        }
    }

    SharedServer server_;
    ResultCache answers_;
    std::uint64_t answered_starts_ = 0;
    CellPictures pictures_;
    std::mutex mutex_;
    std::string latest_error_;
    std::vector<css::uno::WeakReference<css::beans::XPropertySet>> called_;
    std::atomic<const void*> latest_document_{nullptr};
    std::atomic<bool> watching_{false};
    std::uint64_t asked_ahead_ = 0;
};

// A worksheet function by name, the renderer's included; null when there is none.
const MethodSpec* worksheet_method(const OUString& name) {
    const std::string wanted = utf8(name);
    for (const auto& table :
         {sheetserver::cell_functions(), sheetserver::renderer_worksheet_methods()}) {
        for (const MethodSpec& method : table) {
            if (wanted == method.name) {
                return &method;
            }
        }
    }
    return nullptr;
}

// The method's argument for the interface's parameter number: the interface has the calling
// document before the method's own arguments.
const sheetserver::ParameterSpec* worksheet_parameter(const OUString& function,
                                                      sal_Int32 position) {
    const MethodSpec* method = worksheet_method(function);
    if (method == nullptr) {
        return nullptr;
    }
    const sal_Int32 index = position - 1;
    if (index < 0 || static_cast<std::size_t>(index) >= method->parameter_count()) {
        return nullptr;
    }
    return &method->parameters[static_cast<std::size_t>(index)];
}

class VantrelFunctions
    : public cppu::WeakImplHelper5<org::quorvane::vantrel::XVantrelFunctions, css::sheet::XAddIn,
                                   css::sheet::XCompatibilityNames, css::lang::XServiceName,
                                   css::lang::XServiceInfo> {
  public:
    // Calc makes the add-in when a document or the Function Wizard first needs its functions.
    explicit VantrelFunctions(const Reference<css::uno::XComponentContext>& context)
        : context_(context) {
        AddinState& state = AddinState::instance(context_);
        state.server().start_early(sheetserver::find_method("VANTREL_VERSION")->dispid);
        state.watch_office_once(context_);
    }

#include "vantrel_calc_methods.inc"

    // XAddIn: the names and help texts of the method table, for the Function Wizard.
    OUString SAL_CALL getProgrammaticFuntionName(const OUString& display_name) override {
        return worksheet_method(display_name) != nullptr ? display_name : OUString();
    }
    OUString SAL_CALL getDisplayFunctionName(const OUString& name) override {
        return worksheet_method(name) != nullptr ? name : OUString();
    }
    OUString SAL_CALL getFunctionDescription(const OUString& name) override {
        const MethodSpec* method = worksheet_method(name);
        return method != nullptr ? from_utf8(method->help) : OUString();
    }
    // With blanks for underscores: the GTK display plug-in takes "_" in a label for the mark
    // of a keyboard shortcut and shows "result_format" as "resultformat".
    OUString SAL_CALL getDisplayArgumentName(const OUString& name, sal_Int32 position) override {
        const auto* parameter = worksheet_parameter(name, position);
        return parameter != nullptr ? from_utf8(parameter->name).replace('_', ' ') : OUString();
    }
    OUString SAL_CALL getArgumentDescription(const OUString& name, sal_Int32 position) override {
        const auto* parameter = worksheet_parameter(name, position);
        return parameter != nullptr && parameter->help != nullptr ? from_utf8(parameter->help)
                                                                  : OUString();
    }
    OUString SAL_CALL getProgrammaticCategoryName(const OUString&) override {
        return kCategory;
    }
    OUString SAL_CALL getDisplayCategoryName(const OUString&) override {
        return kCategory;
    }
    void SAL_CALL setLocale(const css::lang::Locale& locale) override {
        locale_ = locale;
    }
    css::lang::Locale SAL_CALL getLocale() override {
        return locale_;
    }

    // XCompatibilityNames: the same names in files written for other spreadsheets.
    Sequence<css::sheet::LocalizedName> SAL_CALL
    getCompatibilityNames(const OUString& name) override {
        if (worksheet_method(name) == nullptr) {
            return {};
        }
        const css::sheet::LocalizedName english(css::lang::Locale("en", "US", ""), name);
        return Sequence<css::sheet::LocalizedName>(&english, 1);
    }

    OUString SAL_CALL getServiceName() override {
        return kFunctionsName;
    }
    OUString SAL_CALL getImplementationName() override {
        return kFunctionsName;
    }
    sal_Bool SAL_CALL supportsService(const OUString& name) override {
        return cppu::supportsService(this, name);
    }
    Sequence<OUString> SAL_CALL getSupportedServiceNames() override {
        return service_names();
    }

    static Sequence<OUString> service_names() {
        const OUString names[] = {kAddInService, kFunctionsName};
        return Sequence<OUString>(names, 2);
    }

  private:
    template <class Result, class... Arguments>
    Result forward(std::int32_t dispid, const Reference<css::beans::XPropertySet>& document,
                   const Arguments&... arguments) {
        AddinState& state = AddinState::instance(context_);
        state.read_ahead(document);
        std::vector<sheetserver::Value> values;
        std::uint64_t asked_at = 0;
        try {
            const MethodSpec& method = *sheetserver::find_method(dispid);
            [[maybe_unused]] std::size_t position = 0;
            values = {argument_value(arguments, method.parameters[position++])...};
            if (const auto known = state.answered(dispid, values, asked_at)) {
                if (known->failed) {
                    throw failed(state, std::get<std::string>(known->value));
                }
                return result_as<Result>(known->value);
            }
            const sheetserver::Value result =
                state.server().invoke(Target::Functions, dispid, values);
            state.remember(dispid, values, {false, result}, asked_at);
            return result_as<Result>(result);
        } catch (const CallFailed& failure) {
            if (failure.by_method()) {
                state.remember(dispid, values, {true, std::string(failure.what())}, asked_at);
            }
            throw failed(state, failure.what());
        }
    }

    OUString image(const Reference<css::beans::XPropertySet>& document, const OUString& name,
                   const OUString& molecule) {
        AddinState& state = AddinState::instance(context_);
        try {
            return state.pictures().image(document, name, molecule);
        } catch (const CallFailed& failure) {
            throw failed(state, failure.what());
        } catch (const css::uno::RuntimeException& failure) {
            throw failed(state, utf8(failure.Message));
        }
    }

    css::lang::IllegalArgumentException failed(AddinState& state, const std::string& text) {
        state.set_latest_error(text);
        return css::lang::IllegalArgumentException(from_utf8(text), *this, 0);
    }

    Reference<css::uno::XComponentContext> context_;
    css::lang::Locale locale_{"en", "US", ""};
};

class VantrelServer : public cppu::WeakImplHelper2<org::quorvane::vantrel::XVantrelServer,
                                                   css::lang::XServiceInfo> {
  public:
    explicit VantrelServer(const Reference<css::uno::XComponentContext>& context)
        : state_(AddinState::instance(context)) {}

    css::uno::Any SAL_CALL invoke(sal_Int32 dispid,
                                  const Sequence<css::uno::Any>& arguments) override {
        try {
            std::vector<sheetserver::Value> values;
            for (const css::uno::Any& argument : arguments) {
                values.push_back(script_value(argument));
            }
            return any_of(state_.server().invoke(Target::Functions, dispid, std::move(values)));
        } catch (const CallFailed& failure) {
            throw css::lang::IllegalArgumentException(from_utf8(failure.what()), *this, 0);
        }
    }
    css::uno::Any SAL_CALL output(sal_Int32 index) override {
        try {
            return any_of(state_.server().output(Target::Functions, index));
        } catch (const CallFailed& failure) {
            throw css::lang::IllegalArgumentException(from_utf8(failure.what()), *this, 0);
        }
    }
    // On one line without the error classes, as a message box shows it.
    OUString SAL_CALL latestError() override {
        return from_utf8(sheetserver::shown_error_text(state_.latest_error()));
    }
    void SAL_CALL clearLatestError() override { state_.set_latest_error(""); }
    sal_Int64 SAL_CALL questionsAskedAhead() override {
        return static_cast<sal_Int64>(state_.asked_ahead());
    }
    OUString SAL_CALL homeFolder() override { return from_utf8(find_home().folder); }

    OUString SAL_CALL getImplementationName() override { return kServerName; }
    sal_Bool SAL_CALL supportsService(const OUString& name) override {
        return cppu::supportsService(this, name);
    }
    Sequence<OUString> SAL_CALL getSupportedServiceNames() override { return service_names(); }

    static Sequence<OUString> service_names() { return Sequence<OUString>(&kServerName, 1); }

  private:
    AddinState& state_;
};

Reference<css::uno::XInterface> SAL_CALL
create_functions(const Reference<css::uno::XComponentContext>& context) {
    return static_cast<cppu::OWeakObject*>(new VantrelFunctions(context));
}
Reference<css::uno::XInterface> SAL_CALL
create_server(const Reference<css::uno::XComponentContext>& context) {
    return static_cast<cppu::OWeakObject*>(new VantrelServer(context));
}
OUString SAL_CALL functions_name() {
    return kFunctionsName;
}
OUString SAL_CALL server_name() {
    return kServerName;
}
Sequence<OUString> SAL_CALL functions_services() {
    return VantrelFunctions::service_names();
}
Sequence<OUString> SAL_CALL server_services() {
    return VantrelServer::service_names();
}

const cppu::ImplementationEntry kEntries[] = {
    {create_functions, functions_name, functions_services, cppu::createSingleComponentFactory,
     nullptr, 0},
    {create_server, server_name, server_services, cppu::createSingleComponentFactory, nullptr, 0},
    {nullptr, nullptr, nullptr, nullptr, nullptr, 0}};

}  // namespace

}  // namespace quorvane::sheetserver

extern "C" SAL_DLLPUBLIC_EXPORT void* SAL_CALL component_getFactory(const char* implementation,
                                                                    void* service_manager,
                                                                    void* registry_key) {
    return cppu::component_getFactoryHelper(implementation, service_manager, registry_key,
                                            quorvane::sheetserver::kEntries);
}

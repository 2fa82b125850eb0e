#pragma once
// For the tests of item models: Qt's QAbstractItemModelTester on each model, its complaints
// collected so that a test can expect none.

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace quorvane::client::test {

// While it lives, every model it watches is checked after each change; the checks' complaints
// are collected instead of printed.
class ModelContract {
  public:
    ModelContract() {
        complaints().clear();
        previous_ = qInstallMessageHandler(&ModelContract::handle);
    }
    ~ModelContract() {
        testers_.clear();
        qInstallMessageHandler(previous_);
    }
    ModelContract(const ModelContract&) = delete;
    ModelContract& operator=(const ModelContract&) = delete;

    void Watch(QAbstractItemModel* model) {
        testers_.push_back(std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Warning));
    }

    // What the testers found wrong so far.
    static std::vector<std::string>& complaints() {
        static std::vector<std::string> found;
        return found;
    }

  private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        const bool from_tester = context.category != nullptr &&
                                 std::string(context.category).rfind("qt.modeltest", 0) == 0;
        if (from_tester && type != QtDebugMsg && type != QtInfoMsg) {
            complaints().push_back(text.toStdString());
        }
    }

    QtMessageHandler previous_ = nullptr;
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers_;
};

}  // namespace quorvane::client::test

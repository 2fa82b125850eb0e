/*
 * Builds the setup's own Qt dialogs (licence agreement, completion choices, database permissions,
 * warnings and the spreadsheet-running prompt) and QtSetupDialogs, which shows them modally or
 * through QMessageBox. QtSetupDialogs turns the button pressed into the setup's answer enums.
 * Stored texts mark line breaks with a backslash followed by n, which ExpandMemoLineBreaks turns
 * into real breaks just before display. Failure texts pass through shown() so that the error-class
 * prefix is dropped. Each dialog lays itself out in its constructor, with its buttons in a
 * right-aligned row made by button_row and filled by add_button.
 */
#include "clients/setup/setup_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include "clients/setup/core_distribution.h"
#include "clients/shared/client_error.h"

namespace quorvane::setup {

namespace {

// A failure's text as the user is shown it: the core library's texts lead with the classes of
// their errors, which tell a user nothing.
QString shown(const QString& text) {
    // WithoutErrorClass works on std::string, so the text makes a round trip through it.
    return QString::fromStdString(client::WithoutErrorClass(text.toStdString()));
}

// The doubled backslash leaves a literal backslash-n in the string; ExpandMemoLineBreaks turns
// these into line breaks when the label is made.
const char* const kPermissionsText =
    "The final step is to give write permission to the users who will administer the "
    "modification database.\\n\\nRead-only access is enough to browse and use the database, "
    "but write access is needed to create or update entries.\\n\\nOpen the database folder and "
    "give the database administrators write access to the file "
    "\"vantrel_desktop_mod_db.database\", for example by making them a group of their own "
    "(sudo chgrp GROUP FILE; sudo chmod g+w FILE).\\n\\nWrite access is also needed on the "
    "\"db\" folder, where the database keeps its journal while it is changed.";

const char* const kWarningsText =
    "Some items could not be removed automatically.\\nPlease remove them by hand; write to "
    "%1 if you need to know how.";

QPushButton* add_button(QHBoxLayout* row, const QString& text) {
    // The button is made without a parent; adding it to a layout that belongs to a widget gives it
    // that widget as parent.
    auto* button = new QPushButton(text);
    row->addWidget(button);
    return button;
}

QHBoxLayout* button_row(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout;
    // The stretch comes first, so the buttons added after it sit at the right.
    row->addStretch();
    layout->addLayout(row);
    return row;
}

}  // namespace

// Real carriage returns and line feeds are dropped first, so only the escaped sequences break
// lines: "a\r\nb\\nc" becomes "ab" and then a break before "c".
QString ExpandMemoLineBreaks(QString text) {
    text.remove('\r');
    text.remove('\n');
    return text.replace("\\n", "\n");
}

// Joins wrapped lines into one line per paragraph and keeps blank lines; a list item starts a new
// paragraph. For example "One\ntwo\n\n- a\n  b" becomes "One two\n\n- a b".
QString ReflowParagraphs(const QString& text) {
    // A list item is optional leading blanks, then "-", "*" or digits followed by "." or ")", then
    // a blank, as in "  2) x".
    static const QRegularExpression list_item(R"(^\s*([-*]|\d+[.)])\s)");
    QStringList lines;
    QString paragraph;
    const auto end_paragraph = [&] {
        if (!paragraph.isEmpty()) {
            lines << paragraph;
            paragraph.clear();
        }
    };
    for (QString line : text.split('\n')) {
        line.remove('\r');
        const QString content = line.trimmed();
        if (content.isEmpty()) {
            end_paragraph();
            // Each blank line is kept, so two blank lines in a row stay two.
            lines << QString();
        } else if (paragraph.isEmpty() || list_item.match(line).hasMatch()) {
            end_paragraph();
            // A paragraph keeps its indentation.
            paragraph = line.left(line.indexOf(content)) + content;
        } else {
            // Continuation lines lose their own indentation and are joined with a single space.
            paragraph += ' ' + content;
        }
    }
    end_paragraph();
    return lines.join('\n');
}

EulaDialog::EulaDialog(QWidget* owner, const QString& licence) : QDialog(owner) {
    setWindowTitle("Vantrel End User License Agreement (EULA)");
    auto* layout = new QVBoxLayout(this);
    text = new QPlainTextEdit(ReflowParagraphs(licence));
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setMinimumSize(560, 320);
    layout->addWidget(text);
    QHBoxLayout* row = button_row(layout);
    agree_button = add_button(row, "I &Agree");
    decline_button = add_button(row, "I do &Not agree");
    // Decline is the default button, so pressing Enter does not accept the licence.
    decline_button->setDefault(true);
    connect(agree_button, &QPushButton::clicked, this, &QDialog::accept);
    connect(decline_button, &QPushButton::clicked, this, &QDialog::reject);
}

CompletedDialog::CompletedDialog(QWidget* owner, const CompletedChoices& choices) : QDialog(owner) {
    setWindowTitle("Setup completed successfully");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel("Vantrel for Spreadsheets has now been installed and is ready to use."));
    // One text per box, indexed together with boxes and the choices, so the four texts must match
    // the number of boxes.
    const char* const texts[] = {
        "Open \"Introduction to Vantrel\" spreadsheet", "Open Cell Pictures demo spreadsheet",
        "Open Vantrel for Spreadsheet User's Guide", "Open Vantrel for Spreadsheet Release Notes"};
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        boxes[index] = new QCheckBox(texts[index]);
        boxes[index]->setEnabled(choices.enabled[index]);
        boxes[index]->setChecked(choices.checked[index]);
        layout->addWidget(boxes[index]);
    }
    auto* ok = add_button(button_row(layout), "&OK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

CompletedChoices CompletedDialog::choices() const {
    CompletedChoices result;
    for (std::size_t index = 0; index < boxes.size(); ++index) {
        result.enabled[index] = boxes[index]->isEnabled();
        // A disabled box counts as unchecked even when it was set checked.
        result.checked[index] = boxes[index]->isEnabled() && boxes[index]->isChecked();
    }
    return result;
}

DatabasePermissionsDialog::DatabasePermissionsDialog(QWidget* owner, const QString& database_folder,
                                                     const QString& example_folder)
    : QDialog(owner) {
    setWindowTitle("Database permissions");
    QString text = kPermissionsText;
    if (!example_folder.isEmpty()) {
        // This paragraph is added only when there is an example folder; that folder's button is
        // likewise disabled without one.
        text +=
            "\\n\\nThe example data folder should already be readable for all users, but you "
            "may want to double-check that all Vantrel users have read access to it.";
    }
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(ExpandMemoLineBreaks(text));
    label->setWordWrap(true);
    label->setMinimumWidth(520);
    layout->addWidget(label);
    QHBoxLayout* row = button_row(layout);
    database_button = add_button(row, "&Open database folder");
    database_button->setDefault(true);
    example_button = add_button(row, "Open &Example data folder");
    example_button->setEnabled(!example_folder.isEmpty());
    auto* close = add_button(row, "&Close");
    // The folders are captured by value, so the slots stay valid after the constructor returns.
    connect(database_button, &QPushButton::clicked, this,
            [database_folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(database_folder)); });
    connect(example_button, &QPushButton::clicked, this,
            [example_folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(example_folder)); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

WarningsDialog::WarningsDialog(QWidget* owner, const QStringList& warnings) : QDialog(owner) {
    setWindowTitle("Warnings");
    auto* layout = new QVBoxLayout(this);
    // %1 is filled with the support address before the line breaks are expanded.
    auto* text = new QLabel(ExpandMemoLineBreaks(QString(kWarningsText).arg(kSupportAddress)));
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(new QLabel("Non-removable items"));
    items = new QListWidget;
    items->addItems(warnings);
    items->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    items->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    items->setMinimumSize(520, 160);
    layout->addWidget(items);
    QHBoxLayout* row = button_row(layout);
    copy_button = add_button(row, "&Copy to clipboard");
    copy_button->setDefault(true);
    auto* close = add_button(row, "&Close");
    connect(copy_button, &QPushButton::clicked, this,
            [warnings] { QApplication::clipboard()->setText(warnings.join('\n')); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

SpreadsheetRunningDialog::SpreadsheetRunningDialog(QWidget* owner, const QString& message,
                                                   bool removing)
    : QDialog(owner) {
    setWindowTitle("LibreOffice is running");
    setStyleSheet("QDialog { background: white; }");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(message));
    QHBoxLayout* row = button_row(layout);
    const std::pair<const char*, RunningChoice> buttons[] = {
        {"&Retry", RunningChoice::retry},
        {removing ? "&Abort uninstall" : "&Abort install", RunningChoice::abort},
        {"&Ignore", RunningChoice::ignore}};
    for (const auto& [text, value] : buttons) {
        // A structured binding cannot be captured by a lambda before C++20, so the value is copied
        // into a plain variable first.
        const RunningChoice choice_of_button = value;
        connect(add_button(row, text), &QPushButton::clicked, this, [this, choice_of_button] {
            // The pressed button's value is stored and the dialog closes; the caller reads choice
            // after exec returns.
            choice = choice_of_button;
            accept();
        });
    }
}

Answer QtSetupDialogs::Ask(QWidget* owner, const QString& caption, const QString& text,
                           bool with_cancel, bool default_no) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (with_cancel) {
        buttons |= QMessageBox::Cancel;
    }
    const auto answer = QMessageBox::question(owner, caption, text, buttons,
                                              default_no ? QMessageBox::No : QMessageBox::Yes);
    // Anything other than Yes or No, such as Cancel, becomes cancel.
    return answer == QMessageBox::Yes  ? Answer::yes
           : answer == QMessageBox::No ? Answer::no
                                       : Answer::cancel;
}

void QtSetupDialogs::Inform(QWidget* owner, const QString& caption, const QString& text) {
    // Inform and ShowError strip the error class, while Confirm and Ask show their text as given.
    QMessageBox::information(owner, caption, shown(text));
}

bool QtSetupDialogs::Confirm(QWidget* owner, const QString& caption, const QString& text) {
    return QMessageBox::information(owner, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                    QMessageBox::Ok) == QMessageBox::Ok;
}

void QtSetupDialogs::ShowError(QWidget* owner, const QString& text) {
    QMessageBox::critical(owner, "Error", shown(text));
}

bool QtSetupDialogs::AgreeToLicence(QWidget* owner, const QString& licence) {
    EulaDialog dialog(owner, licence);
    return dialog.exec() == QDialog::Accepted;
}

CompletedChoices QtSetupDialogs::ShowCompleted(QWidget* owner, const CompletedChoices& choices) {
    CompletedDialog dialog(owner, choices);
    dialog.exec();
    // The dialog is still alive after exec, so its boxes can be read.
    return dialog.choices();
}

void QtSetupDialogs::ShowDatabasePermissions(QWidget* owner, const QString& database_folder,
                                             const QString& example_folder) {
    DatabasePermissionsDialog(owner, database_folder, example_folder).exec();
}

void QtSetupDialogs::ShowWarnings(QWidget* owner, const QStringList& warnings) {
    QStringList texts;
    for (const QString& warning : warnings) {
        texts << shown(warning);
    }
    WarningsDialog(owner, texts).exec();
}

RunningChoice QtSetupDialogs::SpreadsheetRunning(QWidget* owner, const QString& message,
                                                 bool removing) {
    SpreadsheetRunningDialog dialog(owner, message, removing);
    dialog.exec();
    // Retry and abort go back as chosen; ignore is asked about once more.
    if (dialog.choice != RunningChoice::ignore) {
        return dialog.choice;
    }
    const Answer sure = Ask(owner, "Ignore running instances",
                            "If you ignore already-running instances you may have to enable the "
                            "add-in manually at some later time.\nDo you really want to ignore "
                            "running instances ?",
                            false, true);
    // No is the default of that question, and answering no turns the choice into retry, not abort.
    return sure == Answer::yes ? RunningChoice::ignore : RunningChoice::retry;
}

CopyFailureChoice QtSetupDialogs::CopyFailed(QWidget* owner, const QString& message) {
    const auto answer = QMessageBox::warning(
        owner, "Error installing file", message,
        QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry);
    // Retry and Ignore map as named; Abort, or any other way of closing the box, becomes abort.
    return answer == QMessageBox::Retry    ? CopyFailureChoice::retry
           : answer == QMessageBox::Ignore ? CopyFailureChoice::ignore
                                           : CopyFailureChoice::abort;
}

}  // namespace quorvane::setup

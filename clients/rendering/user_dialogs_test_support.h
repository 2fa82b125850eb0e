/*
 * Stands in for the user without opening any window. Each message and yes/no question is appended
 * to messages, and each file or folder dialog's title goes to dialog_titles. Answers come off the
 * front of per-kind queues that a test fills beforehand, so they are used in the order given. An
 * exhausted queue answers as a cancel or a No.
 */
#pragma once
// Message boxes and file dialogs answered by a test in place of the user.

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "clients/rendering/user_dialogs.h"

namespace quorvane::rendering::test {

// Records every message and answers the file and folder dialogs from queues (an empty queue
// answers as a cancel).
class ScriptedDialogs : public TUserDialogs {
  public:
    struct Message {
        QString title;
        QString text;
        Icon icon;
    };

    void ShowMessage(QWidget*, const QString& title, const QString& text, Icon icon) override {
        messages.push_back({title, text, icon});
    }
    bool AskYesNo(QWidget*, const QString& title, const QString& text, Icon icon) override {
        messages.push_back({title, text, icon});
        // A question counts as a message too, so a test sees it in messages next to the shown
        // errors. An empty yes_answers queue answers No, the same as the real box's default
        // button.
        return next(yes_answers).value_or(false);
    }
    QString ChooseFileToOpen(QWidget*, const QString& title, const QString&,
                             const QString&) override {
        dialog_titles.push_back(title);
        // Open and save dialogs draw from one file_answers queue, so answers must be queued in the
        // order the code under test asks.
        return next(file_answers).value_or(QString());
    }
    QString ChooseFileToSave(QWidget*, const QString& title, const QString&,
                             const QString&) override {
        dialog_titles.push_back(title);
        return next(file_answers).value_or(QString());
    }
    QString ChooseFolder(QWidget*, const QString& title, const QString&) override {
        dialog_titles.push_back(title);
        return next(folder_answers).value_or(QString());
    }

    std::vector<Message> messages;
    std::vector<QString> dialog_titles;
    std::deque<QString> file_answers;
    std::deque<QString> folder_answers;
    std::deque<bool> yes_answers;

  private:
    template <class T>
    static std::optional<T> next(std::deque<T>& answers) {
        // Returning nullopt rather than a default T lets each caller pick its own cancel value.
        if (answers.empty()) {
            return std::nullopt;
        }
        T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace quorvane::rendering::test

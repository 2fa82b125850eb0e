#pragma once
// For the tests of the client windows: the captions of a window that its widgets cut off, as the
// user would see them at the window's present size.

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace quorvane::rendering::test {

// The caption as shown: without the "&" that marks a shortcut ("&&" shows one "&").
inline QString ShownCaption(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

inline bool LabelIsCut(const QLabel& label) {
    if (label.text().isEmpty() || label.textFormat() == Qt::RichText) {
        return false;
    }
    if (label.wordWrap()) {
        return label.height() < label.heightForWidth(label.width());
    }
    if (label.height() < label.fontMetrics().height()) {
        return true;
    }
    const int margins = label.contentsMargins().left() + label.contentsMargins().right() +
                        2 * label.margin() + std::max(label.indent(), 0);
    int widest = 0;
    for (const QString& line : ShownCaption(label.text()).split(QLatin1Char('\n'))) {
        widest = std::max(widest, label.fontMetrics().horizontalAdvance(line));
    }
    return label.width() < widest + margins;
}

// Check boxes and radio buttons know their exact size (indicator, spacing, caption). A push
// button's size hint keeps a minimum width, so its caption is measured with the room the style
// gives it (one button margin and the frame on both sides).
inline bool ButtonIsCut(const QAbstractButton& button) {
    if (button.text().isEmpty()) {
        return false;
    }
    if (qobject_cast<const QCheckBox*>(&button) != nullptr ||
        qobject_cast<const QRadioButton*>(&button) != nullptr) {
        return button.width() < button.sizeHint().width() ||
               button.height() < button.sizeHint().height();
    }
    if (button.height() < button.fontMetrics().height()) {
        return true;
    }
    const QStyle& style = *button.style();
    const int room = style.pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
                     2 * style.pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button);
    return button.width() <
           button.fontMetrics().horizontalAdvance(ShownCaption(button.text())) + room;
}

inline bool GroupTitleIsCut(const QGroupBox& group) {
    return !group.title().isEmpty() &&
           group.width() < group.fontMetrics().horizontalAdvance(ShownCaption(group.title())) + 16;
}

// "ClassName 'caption'" of every visible label, button and group box title of the window that
// is narrower or lower than its caption needs.
inline std::vector<std::string> CutCaptions(const QWidget& window) {
    std::vector<std::string> cut;
    const auto note = [&cut](const QWidget& widget, const QString& caption) {
        cut.push_back(std::string(widget.metaObject()->className()) + " '" +
                      ShownCaption(caption).toStdString() + "'");
    };
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window)) {
            continue;
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (LabelIsCut(*label)) {
                note(*label, label->text());
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (ButtonIsCut(*button)) {
                note(*button, button->text());
            }
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            if (GroupTitleIsCut(*group)) {
                note(*group, group->title());
            }
        }
    }
    return cut;
}

}  // namespace quorvane::rendering::test

#pragma once

#include <QValidator>

namespace korvel::ui {

// Keeps out of the registration edits whatever a record cannot hold
// (characters outside Windows-1251, line breaks): a refused keystroke changes
// nothing, a paste keeps its acceptable characters.
class RecordableTextValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

} // namespace korvel::ui

#pragma once
// Turns whatever is typed into upper case (server logins are upper case). Main thread only.

#include <QValidator>

namespace kivo {

class UpperCaseValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;

    State validate(QString& input, int& /*pos*/) const override {
        input = input.toUpper();
        return Acceptable;
    }
    void fixup(QString& input) const override { input = input.toUpper(); }
};

}  // namespace kivo

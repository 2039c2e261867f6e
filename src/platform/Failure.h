#pragma once

#include <QString>

#include <exception>
#include <memory>

// Base of every error the program throws. Each carries a full sentence for the user.
class Failure : public std::exception
{
public:
    virtual QString message() const = 0;
    virtual std::shared_ptr<const Failure> clone() const = 0;
    [[noreturn]] virtual void raise() const = 0;

    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

// An error reported by the operating system, worded as a sentence that names the file.
class SystemError : public Failure
{
public:
    explicit SystemError(QString message, int code = 0);

    // "Couldn't <action>: <the system's description>." `action` is e.g. "move report.pdf".
    static SystemError fromErrno(const QString& action, int code);

    int code() const { return m_code; }
    QString message() const override { return m_message; }
    std::shared_ptr<const Failure> clone() const override { return std::make_shared<SystemError>(*this); }
    [[noreturn]] void raise() const override { throw *this; }

private:
    QString m_message;
    int m_code = 0;
};

// A stored record whose JSON form cannot be read.
class DecodeError : public Failure
{
public:
    explicit DecodeError(QString detail)
        : m_detail(std::move(detail))
    { }

    QString message() const override { return m_detail; }
    std::shared_ptr<const Failure> clone() const override { return std::make_shared<DecodeError>(*this); }
    [[noreturn]] void raise() const override { throw *this; }

private:
    QString m_detail;
};

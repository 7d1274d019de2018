#pragma once

#include <QString>

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <typeinfo>

// Base of every exception the program raises; carries the user-readable message as QString.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const QString& sMessage) : std::runtime_error(sMessage.toStdString()), m_sMessage(sMessage) {}
    const QString& Message() const noexcept { return m_sMessage; }

private:
    QString m_sMessage;
};

// A value could not be converted (bad text, out of range, bad format pattern).
class EConvertError : public Exception
{
public:
    using Exception::Exception;
};

// An index or a size lies outside an array or a buffer.
class ERangeError : public Exception
{
public:
    using Exception::Exception;
};

// An operating-system call failed; ErrorCode() is the system's error number (errno).
class EOSError : public Exception
{
public:
    EOSError(const QString& sMessage, int nErrorCode) : Exception(sMessage), m_nErrorCode(nErrorCode) {}
    int ErrorCode() const noexcept { return m_nErrorCode; }

private:
    int m_nErrorCode;
};

// A file could not be opened for reading ("Cannot open file \"%s\". %s").
class EFOpenError : public Exception
{
public:
    using Exception::Exception;
};

// A file could not be created or written ("Cannot create file \"%s\". %s").
class EFCreateError : public Exception
{
public:
    using Exception::Exception;
};

// An argument that a function cannot take (such as a path with characters no path may hold).
class EArgumentException : public Exception
{
public:
    using Exception::Exception;
};

// The text of an exception for a log line: an Exception's own message, else what() in the locale's
// encoding, else "Unknown exception".
inline QString ExceptionMessage(const std::exception_ptr& AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

// The class name of the exception being handled, readable.
inline QString CurrentExceptionClassName()
{
    const std::type_info* pType = abi::__cxa_current_exception_type();
    if (pType == nullptr)
        return QStringLiteral("Exception");
    int nStatus = 0;
    char* pName = abi::__cxa_demangle(pType->name(), nullptr, nullptr, &nStatus);
    const QString sName = QString::fromLatin1(nStatus == 0 && pName != nullptr ? pName : pType->name());
    std::free(pName);
    return sName;
}

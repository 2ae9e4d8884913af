#pragma once

#include <exception>
#include <string>

// Errors travel as exceptions that carry their message text. The classes mirror the kinds of
// failure callers tell apart: a bad picture, a stream that cannot be read, a refused conversion,
// a silent abort requested by the user.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A picture that cannot be read or is used in a way it does not support.
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EInvalidGraphicOperation : public Exception { using Exception::Exception; };

// A list index outside the list.
class EListError : public Exception { using Exception::Exception; };

// Stream failures: short reads and writes, files that cannot be opened or created.
class EStreamError : public Exception { using Exception::Exception; };
class EReadError : public EStreamError { using EStreamError::EStreamError; };
class EWriteError : public EStreamError { using EStreamError::EStreamError; };
class EFOpenError : public EStreamError { using EStreamError::EStreamError; };
class EFCreateError : public EStreamError { using EStreamError::EStreamError; };

// An assignment between two kinds of object that cannot be converted into each other.
class EConvertError : public Exception { using Exception::Exception; };

// Memory that could not be had.
class EOutOfMemory : public Exception { using Exception::Exception; };

// Any other failure of a platform facility ("Invalid stream operation", clipboard refusals, ...).
class EPlatformError : public Exception { using Exception::Exception; };

// A deliberate, silent end of an operation (a progress handler cancelling): callers that catch it
// stop what they are doing and show nothing.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

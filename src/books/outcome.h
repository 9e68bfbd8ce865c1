#pragma once

#include <QString>

#include <exception>

namespace books {

// How a named operation ended. A refusal changed nothing and carries the message the screen
// shows; a failure of the database itself (a full disk, a damaged file) is thrown instead, as a
// DatabaseError, and changes nothing either.
struct Outcome {
    enum class Status {
        Done,
        Invalid,   // the input breaks a rule of the books (a limit, a required field)
        Duplicate, // a code or name that must be unique is taken
        InUse,     // other records still refer to the one to delete or change
        Missing,   // a record it refers to does not exist (any more)
        Gone,      // the record to change no longer exists: nothing was written
    };
    Status status = Status::Done;
    QString message;
    QString id; // the record created or changed

    bool ok() const { return status == Status::Done; }
    static Outcome done(QString id = {}) { return {Status::Done, {}, std::move(id)}; }
    static Outcome refused(Status status, QString message)
    {
        return {status, std::move(message), {}};
    }
};

// Ends an operation with a refusal after it wrote something: everything it wrote is rolled back.
// (An operation that returns a refused Outcome is rolled back the same way.)
class RefusedOutcome : public std::exception {
public:
    explicit RefusedOutcome(Outcome outcome)
        : m_outcome(std::move(outcome))
    {
    }
    const Outcome& outcome() const { return m_outcome; }
    const char* what() const noexcept override { return "refused"; }

private:
    Outcome m_outcome;
};

} // namespace books

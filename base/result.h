#pragma once
// What an operation that can fail returns: the value, or the failure as the user is to read it
// (and the system's error number behind it, when there is one). A failure is reported once, by
// whoever shows messages; nothing is thrown for it.

#include <optional>
#include <string>
#include <utility>

struct failure {
    std::string message;
    int systemError = 0; // errno behind the failure, 0 when none
};

template <class T> class [[nodiscard]] result {
public:
    result(T value) : held(std::move(value)) {}
    result(failure problem) : problem(std::move(problem)) {}

    explicit operator bool() const { return held.has_value(); }
    bool ok() const { return held.has_value(); }
    T& value() { return *held; }
    const T& value() const { return *held; }
    T& operator*() { return *held; }
    const T& operator*() const { return *held; }
    T* operator->() { return &*held; }
    const T* operator->() const { return &*held; }
    // Only for a failed result.
    const failure& error() const { return problem; }

private:
    std::optional<T> held;
    failure problem;
};

template <> class [[nodiscard]] result<void> {
public:
    result() = default;
    result(failure problem) : failed(true), problem(std::move(problem)) {}

    explicit operator bool() const { return !failed; }
    bool ok() const { return !failed; }
    const failure& error() const { return problem; }

private:
    bool failed = false;
    failure problem;
};

inline result<void> success() {
    return {};
}

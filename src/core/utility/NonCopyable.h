#pragma once
// A base for classes whose objects own something that a copy would share by accident (an
// open file, a handler's state): copying and assigning them does not compile.
class NonCopyable
{
public:
    NonCopyable(const NonCopyable&) = delete;
    NonCopyable& operator=(const NonCopyable&) = delete;

protected:
    NonCopyable() = default;
    ~NonCopyable() = default;
};

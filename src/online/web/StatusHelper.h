#pragma once
// One response of a request: its status and headers (one more per redirect followed).
#include <atomic>
#include <cstdint>

#include "online/web/HeaderHelper.h"

class StatusHelper
{
public:
    int64_t GetStatus() const { return m_Status.load(std::memory_order_acquire); }
    void SetStatus(int64_t status) { m_Status.store(status, std::memory_order_release); }
    bool IsError() const { return GetStatus() >= 400; }
    bool IsRedirect() const { return IsRedirectStatus(GetStatus()); }
    // Neither a redirect nor an interim (100, 101) answer.
    bool IsFinal() const
    {
        const int64_t status = GetStatus();
        return !IsRedirect() && status != 100 && status != 101;
    }
    HeaderHelper& GetHeaders() { return m_Headers; }
    const HeaderHelper& GetHeaders() const { return m_Headers; }

private:
    std::atomic<int64_t> m_Status{0};
    HeaderHelper m_Headers;
};

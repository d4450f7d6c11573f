#pragma once
// A bounded wait-free queue of small values between one producer thread and one consumer thread
// (commands to a device callback, and what it lets go back). Neither side ever waits.
#include <array>
#include <atomic>
#include <cstddef>

template <typename T, size_t N> class CommandQueue {
    static_assert((N & (N - 1)) == 0, "N is a power of two");

public:
    // Producer: false when full.
    bool Push(const T& value) {
        const size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == N)
            return false;
        items_[head & (N - 1)] = value;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    // Consumer: false when empty.
    bool Pop(T* value) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        if (head_.load(std::memory_order_acquire) == tail)
            return false;
        *value = items_[tail & (N - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<T, N> items_{};
    std::atomic<size_t> head_{0};
    std::atomic<size_t> tail_{0};
};

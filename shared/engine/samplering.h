#pragma once
// A lock-free ring of float samples between one writer (the decoding side) and one reader (the
// device callback). Neither side ever waits for the other.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

class SampleRing {
public:
    // Room for at least minSamples samples (rounded up to a power of two).
    explicit SampleRing(size_t minSamples) {
        size_t n = 1;
        while (n < minSamples)
            n <<= 1;
        buf_.assign(n, 0.0f);
        mask_ = n - 1;
    }

    size_t Capacity() const { return buf_.size(); }
    size_t ReadAvailable() const {
        return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_relaxed);
    }
    size_t WriteAvailable() const {
        return buf_.size() -
               (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
    }

    // Writer: the free space that follows the write position without wrapping; fill it, then
    // Commit what was written.
    float* WriteSpan(size_t* length) {
        const size_t head = head_.load(std::memory_order_relaxed);
        const size_t at = head & mask_;
        *length = std::min(WriteAvailable(), buf_.size() - at);
        return buf_.data() + at;
    }
    void Commit(size_t n) {
        head_.store(head_.load(std::memory_order_relaxed) + n, std::memory_order_release);
    }

    size_t Write(const float* src, size_t n) {
        size_t done = 0;
        while (done < n) {
            size_t len = 0;
            float* dst = WriteSpan(&len);
            len = std::min(len, n - done);
            if (len == 0)
                break;
            std::copy(src + done, src + done + len, dst);
            Commit(len);
            done += len;
        }
        return done;
    }

    // Reader: adds up to n samples into out, each times gain; returns how many were taken.
    size_t ReadAdd(float* out, size_t n, float gain) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t take = std::min(n, ReadAvailable());
        for (size_t i = 0; i < take; ++i)
            out[i] += gain * buf_[(tail + i) & mask_];
        tail_.store(tail + take, std::memory_order_release);
        return take;
    }

    // Reader: as ReadAdd, with a gain per frame (two samples) that starts at gain and falls by
    // step each frame, never below 0 (a fade out).
    size_t ReadAddFading(float* out, size_t n, float gain, float step) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t take = std::min(n, ReadAvailable());
        for (size_t i = 0; i < take; ++i) {
            const float g = std::max(0.0f, gain - step * float(i / 2));
            out[i] += g * buf_[(tail + i) & mask_];
        }
        tail_.store(tail + take, std::memory_order_release);
        return take;
    }

    // Reader: copies up to n samples into out and returns how many were taken.
    size_t Read(float* out, size_t n) {
        const size_t tail = tail_.load(std::memory_order_relaxed);
        const size_t take = std::min(n, ReadAvailable());
        for (size_t i = 0; i < take; ++i)
            out[i] = buf_[(tail + i) & mask_];
        tail_.store(tail + take, std::memory_order_release);
        return take;
    }

    // Empties the ring; only while neither side is running.
    void Reset() {
        head_.store(0, std::memory_order_relaxed);
        tail_.store(0, std::memory_order_relaxed);
    }

private:
    std::vector<float> buf_;
    size_t mask_ = 0;
    std::atomic<size_t> head_{0}; // total samples written
    std::atomic<size_t> tail_{0}; // total samples read
};

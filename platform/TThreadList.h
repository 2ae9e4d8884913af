#pragma once

#include <algorithm>
#include <mutex>
#include <vector>

// A list shared between threads and guarded by one lock. The lock is re-entrant: a thread that
// holds it may lock again (a painting step that ends up in code which locks the list once more
// must not block itself). Walk the items only between LockList and UnlockList, or under a Guard.
template <typename T>
class TThreadList {
public:
    std::vector<T>& LockList()
    {
        mutex_.lock();
        return items_;
    }
    void UnlockList() { mutex_.unlock(); }

    // Holds the lock for its lifetime.
    class Guard {
    public:
        explicit Guard(TThreadList& list) : list_(list), items_(list.LockList()) {}
        ~Guard() { list_.UnlockList(); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        std::vector<T>& operator*() { return items_; }
        std::vector<T>* operator->() { return &items_; }

    private:
        TThreadList& list_;
        std::vector<T>& items_;
    };

    void Add(const T& item)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        items_.push_back(item);
    }
    void Remove(const T& item)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        const auto it = std::find(items_.begin(), items_.end(), item);
        if (it != items_.end()) {
            items_.erase(it);
        }
    }
    bool Contains(const T& item)
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return std::find(items_.begin(), items_.end(), item) != items_.end();
    }
    int Count()
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return static_cast<int>(items_.size());
    }
    void Clear()
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        items_.clear();
    }

private:
    std::recursive_mutex mutex_;
    std::vector<T> items_;
};

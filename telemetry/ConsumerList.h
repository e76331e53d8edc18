#pragma once
// An ordered list of consumers that may change while it is being handed
// round: one added during a round starts with the next event, one removed is
// never called again. Rounds may nest (a consumer that sends a command while
// it handles a reading starts a round of its own).

#include <algorithm>
#include <vector>

template <class Consumer>
class ConsumerList {
public:
    void add(Consumer& consumer)
    {
        if (std::find(list_.begin(), list_.end(), &consumer) == list_.end())
            list_.push_back(&consumer);
    }

    void remove(Consumer& consumer)
    {
        const auto it = std::find(list_.begin(), list_.end(), &consumer);
        if (it == list_.end())
            return;
        // During a round the slot is only emptied, so the round goes on over
        // the same list.
        if (depth_ > 0)
            *it = nullptr;
        else
            list_.erase(it);
    }

    bool empty() const { return list_.empty(); }

    template <class Call>
    void forEach(Call&& call)
    {
        ++depth_;
        const std::size_t count = list_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (Consumer* consumer = list_[i])
                call(*consumer);
        }
        if (--depth_ == 0)
            std::erase(list_, nullptr);
    }

private:
    std::vector<Consumer*> list_;
    int depth_ = 0;
};

#pragma once

#include "Population.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// A city's people with an infection in progress, kept in ascending id order
// (the order in which they collect contacts). New entries wait in a side list
// until the next pass over the list begins (merge()), so inserting while a
// pass runs is cheap and does not disturb it: a person inserted then cannot be
// infectious yet, so the pass would have nothing to do for it anyway. Removed
// entries leave a tombstone until the next merge compacts them away.
class InfectedList {
public:
    struct Entry {
        int id;
        // The hours (bit h for hour h) at which the person may gather contacts
        // today, as last worked out; every hour until then.
        std::uint32_t hours;
        Person* person; // nullptr once removed
    };

    // Inserts the person unless already listed, which the person's own flag
    // tells: a person is only ever listed in its home city.
    void insert(Person& person)
    {
        if (person.listedInfected)
            return;
        person.listedInfected = true;
        m_pending.push_back({person.id, ~0u, &person});
        ++m_count;
    }

    void erase(Person& person)
    {
        if (!person.listedInfected)
            return;
        person.listedInfected = false;
        --m_count;
        const int id = person.id;
        auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), Entry{id, 0, nullptr}, byId);
        if (it != m_sorted.end() && it->id == id && it->person) {
            it->person = nullptr;
            ++m_tombstones;
            return;
        }
        // Not merged yet.
        for (Entry& e : m_pending)
            if (e.id == id && e.person)
                e.person = nullptr;
    }

    bool contains(int id) const
    {
        auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), Entry{id, 0, nullptr}, byId);
        if (it != m_sorted.end() && it->id == id && it->person)
            return true;
        for (const Entry& e : m_pending)
            if (e.id == id && e.person)
                return true;
        return false;
    }
    int size() const { return m_count; }
    bool empty() const { return m_count == 0; }

    // Folds pending entries into the ordered list and drops tombstones; call
    // before a pass.
    void merge()
    {
        auto removed = [](const Entry& e) { return e.person == nullptr; };
        if (m_tombstones > 0) {
            m_sorted.erase(std::remove_if(m_sorted.begin(), m_sorted.end(), removed),
                           m_sorted.end());
            m_tombstones = 0;
        }
        if (m_pending.empty())
            return;
        m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), removed),
                        m_pending.end());
        std::sort(m_pending.begin(), m_pending.end(), byId);
        const std::size_t middle = m_sorted.size();
        m_sorted.insert(m_sorted.end(), m_pending.begin(), m_pending.end());
        m_pending.clear();
        if (middle > 0 && middle < m_sorted.size() && m_sorted[middle - 1].id > m_sorted[middle].id)
            std::inplace_merge(m_sorted.begin(), m_sorted.begin() + middle, m_sorted.end(), byId);
    }

    // The merged entries, ascending by id; an entry may be a tombstone.
    std::size_t entryCount() const { return m_sorted.size(); }
    Person* at(std::size_t i) const { return m_sorted[i].person; }
    std::uint32_t hoursAt(std::size_t i) const { return m_sorted[i].hours; }
    void setHours(std::size_t i, std::uint32_t hours) { m_sorted[i].hours = hours; }

private:
    static bool byId(const Entry& a, const Entry& b) { return a.id < b.id; }

    std::vector<Entry> m_sorted;
    std::vector<Entry> m_pending;
    int m_count = 0;
    int m_tombstones = 0;
};

#include "Population.h"

#include "City.h"
#include "RandomTable.h"

#include <atomic>

Location awayMarkerLocation(-1, 0, nullptr);

int nextPersonId()
{
    static std::atomic<int> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed);
}

bool Location::needsMembershipCheck() const
{
    return city != nullptr && !city->isActive();
}

void Location::registerPerson(Person* person)
{
    if (!needsMembershipCheck()) {
        present.push_back(person);
        return;
    }
    if (!m_members)
        m_members = std::make_unique<std::unordered_set<const Person*>>(present.begin(), present.end());
    if (m_members->insert(person).second)
        present.push_back(person);
}

bool Location::isPresent(const Person* person) const
{
    if (m_members)
        return m_members->count(person) != 0;
    for (const Person* p : present)
        if (p == person)
            return true;
    return false;
}

RandomTable& Person::randomTable() const
{
    return homeCity->randomTable();
}

Person* Household::adultsBegin() const
{
    return city->residents.data() + first;
}

Person& Household::member(int k) const
{
    return adultsBegin()[k];
}

RandomTable& Household::randomTable() const
{
    return city->randomTable();
}

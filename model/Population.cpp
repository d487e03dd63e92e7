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

#include "items/TToDoRepeatInfo.h"

#include "items/ItemTime.h"
#include "items/TToDo.h"

#include <cmath>

namespace kivo {

TToDoRepeatInfo::TToDoRepeatInfo(TToDo* toDo) : TRepeatInfo(toDo) {
    FStartDate = StartDayOf(*toDo);
    Reset();
}

double TToDoRepeatInfo::StartDayOf(const TToDo& toDo) {
    if (toDo.EndTime() != 0)
        return std::floor(toDo.EndTime());
    if (toDo.StartTime() != 0)
        return std::floor(toDo.StartTime());
    return TodayDayCount();
}

void TToDoRepeatInfo::MoveStartTo(double value) {
    // From no start the setter would derive the fields from the new day; from a held one it
    // only recomputes.
    if (FStartDate == 0)
        FStartDate = 1;
    SetStartDate(value);
}

void TToDoRepeatInfo::Load() {
    FStartDate = StartDayOf(*static_cast<TToDo*>(FParent));
    TRepeatInfo::Load();
}

void TToDoRepeatInfo::LoadFrom(TSQL* query, int firstColumn) {
    if (!query) {
        FStartDate = 0;
        return;
    }
    FStartDate = StartDayOf(*static_cast<TToDo*>(FParent));
    ReadRow(*query, firstColumn, /*seriesStart=*/false);
}

}  // namespace kivo

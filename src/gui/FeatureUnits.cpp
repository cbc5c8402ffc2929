/*
 * Creates the feature units, all from the same WindowParts, and hands their ownership to the
 * caller in one list.
 */
#include "FeatureUnits.h"

#include "branches/BranchesUnit.h"
#include "database/DatabaseUnit.h"
#include "editor/EditorUnit.h"
#include "favorites/FavoritesUnit.h"
#include "help/HelpUnit.h"
#include "links/LinksUnit.h"
#include "live/LiveUnit.h"
#include "maintenance/MaintenanceUnit.h"
#include "navigation/NavigationUnit.h"
#include "notehistory/HistoryUnit.h"
#include "preferences/PreferencesUnit.h"
#include "protection/ProtectionUnit.h"
#include "search/SearchUnit.h"
#include "transfer/TransferUnit.h"

namespace quillmar::gui {

// MainWindow looks up DatabaseUnit, EditorUnit and HelpUnit in this list by type and uses the
// pointers without a null check, so those three must stay in it.
std::vector<std::unique_ptr<FeatureUnit>> MakeFeatureUnits(const WindowParts& parts)
{
    std::vector<std::unique_ptr<FeatureUnit>> units;
    // The order matters to the caller: MainWindow calls addCommands on the units from first to
    // last, so moving a line changes when that unit's commands join the table.
    units.push_back(std::make_unique<DatabaseUnit>(parts));
    units.push_back(std::make_unique<BranchesUnit>(parts));
    units.push_back(std::make_unique<NavigationUnit>(parts));
    units.push_back(std::make_unique<EditorUnit>(parts));
    units.push_back(std::make_unique<SearchUnit>(parts));
    units.push_back(std::make_unique<TransferUnit>(parts));
    units.push_back(std::make_unique<FavoritesUnit>(parts));
    units.push_back(std::make_unique<MaintenanceUnit>(parts));
    units.push_back(std::make_unique<PreferencesUnit>(parts));
    units.push_back(std::make_unique<HelpUnit>(parts));
    units.push_back(std::make_unique<LiveUnit>(parts));
    units.push_back(std::make_unique<ProtectionUnit>(parts));
    units.push_back(std::make_unique<LinksUnit>(parts));
    units.push_back(std::make_unique<HistoryUnit>(parts));
    return units;
}

} // namespace quillmar::gui

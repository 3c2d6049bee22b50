// The Dunmere client's marks of silent and faulty modules and drivers, renewed whenever the
// controller starts its alarms of them afresh, whichever client made it do so.
//
// The controller reports a module's or driver's alarm when it arises and never its end: it
// forgets its alarms when it is reset, when its nozzle system is numbered anew and when another
// controller process takes over, and then reports again those whose cause lasts (a module still
// silent is lost again once its time-out runs out). A client that kept its marks past such a
// moment would count a module that answers again as silent for good, and so would every program
// that links it.
#include <mutex>
#include <vector>

#include "implment/pulsara/src/dunmere/dunmereClient.h"

namespace Dunmere {

bool DunmereClient::clearModuleMarks(TBoomData& boom, bool solenoids) {
  bool cleared = false;
  for (auto& entry : boom.modules) {
    TModuleData& module = entry.second;
    cleared = cleared || module.getCommunicationAlarm() != 0 || module.getVoltageAlarm() != 0;
    module.setCommunicationAlarm(0);
    module.setVoltageAlarm(0);
  }
  for (auto& entry : boom.drivers) {
    TDriverData& driver = entry.second;
    cleared = cleared || driver.getCurrentAlarm() != 0 || (solenoids && driver.getSolenoidAlarm() != 0);
    driver.setCurrentAlarm(0);
    if (solenoids) driver.setSolenoidAlarm(0);
  }
  return cleared;
}

void DunmereClient::onStartupPushBegins() {
  // The start-up data come once when a connection is made and again each time the controller's
  // nozzle system has ended an initialisation: a second one on the same connection follows a new
  // numbering of the bus (asked for by whichever client reset the driver bus or its alarms), which
  // forgot every module's alarms. Missing solenoids stay marked, as the client's own reset leaves
  // them: the numbering itself may raise their alarm again before these data come.
  if (++m_pushesOnLink < 2) return;
  for (TBoomData& boom : m_booms) clearModuleMarks(boom, false);
}

void DunmereClient::noticeController() {
  // The application information of a connection names the controller's process; it comes right
  // after the start-up data of the connection. Another process (the controller started again)
  // keeps none of the alarms of the one before: the marks go and each boom whose marks changed is
  // announced again, as its start-up data have been already.
  const uint32_t process = serverInfo().processId();
  std::vector<uint8_t> renewed;
  {
    std::lock_guard<threadfunc::mutex> guard(m_mutex);
    if (process == 0 || process == m_controllerProcess) return;
    const bool another = m_controllerProcess != 0;
    m_controllerProcess = process;
    if (!another) return;
    for (std::size_t boom = 0; boom < m_booms.size(); ++boom)
      if (clearModuleMarks(m_booms[boom], true)) renewed.push_back(static_cast<uint8_t>(boom));
  }
  for (uint8_t boom : renewed) gotPulsaraModuleAndDriverInfo(boom);
}

}  // namespace Dunmere

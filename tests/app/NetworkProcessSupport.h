#pragma once
// Two real programs, each with its own data folder and loopback address,
// meeting by LAN discovery: the owner, Ann, with a backup item of Source to
// a storage folder of the storage computer, Bob.

#include "tests/app/ProgramTestSupport.h"
#include "tests/network/NetworkTestSupport.h"
#include "tests/support/TempFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace vm::test {

// Discovery, the election and the join in a fifth of the program's times,
// and then a run of a few MiB over loopback.
inline constexpr std::chrono::seconds NetworkSettle{60};

inline const std::string OwnerID = "PCAAAAA2", StorageID = "PCBBBBB3";
inline const std::string OwnerIp = "127.0.0.2", StorageIp = "127.0.0.3";

inline std::string Bytes(size_t size, char seed) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>(seed + i * 131 + (i >> 11));
  return text;
}

// This computer's section of the store: a fixed ID and name, any free
// ports.
inline std::string MyPcSection(const std::string &id, const std::string &name,
                               const std::string &ip) {
  return "<mpi><pi>" + id + "</pi><pn>" + name + "</pn><li>" + ip +
         "</li><lp>0</lp><ip>0</ip></mpi>";
}

// The LAN port a program listens on, from its "listening on" line; 0 when
// the line did not come in time.
inline int ListeningPort(TChildProcess &program, const std::string &ip,
                         std::chrono::milliseconds wait = ProgramStartTime) {
  const std::string start = "vaultmoor: listening on " + ip + ":";
  if (!program.WaitForLine(start, wait))
    return 0;
  for (const auto &line : program.Lines())
    if (line.rfind(start, 0) == 0)
      return std::atoi(line.substr(start.size()).c_str());
  return 0;
}

class TOwnerAndStorageTest : public ::testing::Test {
protected:
  using TFiles = std::map<std::string, std::string>;

  std::unique_ptr<TChildProcess> Start(const std::string &home, const std::string &ip) {
    WriteFileText(home + "/setting.ini", "[Network]\nTimeScale=0.2\n");
    return StartProgram(Root.Path(), home, {"h"},
                        {{"VAULTMOOR_LISTEN_ADDRESS", ip},
                         {"VAULTMOOR_DISCOVERY_PORT", DiscoveryPort}});
  }

  // Files below Source, and both stores as the programs write them, with
  // the owner's item not run yet; before either program starts.
  void PutSourceAndStores(const TFiles &files) {
    for (const auto &[name, bytes] : files) {
      const std::filesystem::path file = Source + "/" + name;
      std::filesystem::create_directories(file.parent_path());
      WriteFileText(file, bytes);
    }
    std::filesystem::create_directories(Storage);
    std::filesystem::create_directories(OwnerHome);
    std::filesystem::create_directories(StorageHome);
    WriteFileText(OwnerHome + "/MyInfo.dat",
                  "<vm>" + MyPcSection(OwnerID, "Ann", OwnerIp) + "<mbif><dil><lc><did>" +
                      DesItemID + "</did><dit>Network</dit><bil><lc><bp>" + Source +
                      "</bp><if>0</if><ic>0</ic><fc>-1</fc></lc></bil></lc></dil></mbif>"
                      "</vm>");
    WriteFileText(StorageHome + "/MyInfo.dat",
                  "<vm>" + MyPcSection(StorageID, "Bob", StorageIp) + "<mcif><cpl><lc><cp>" +
                      Storage + "</cp></lc></cpl></mcif></vm>");
  }

  // The owner's item in its store.
  std::string OwnerItem(const std::string &child) const {
    return TStoreFile(OwnerHome + "/MyInfo.dat")
        .Text("/vm/mbif/dil/*[did=$des]/bil/*[bp=$path]/" + child,
              {{"des", DesItemID}, {"path", Source}});
  }

  TTempFolder Root;
  const std::string Source = Root / "docs";
  const std::string Storage = Root / "storage";
  const std::string OwnerHome = Root / "owner", StorageHome = Root / "storer";
  const std::string DesItemID = StorageID + ":" + Storage;
  const std::string DiscoveryPort = FreeUdpPort();
};

} // namespace vm::test

#pragma once
// The client of a master server that lists running games. A server registers its game as a
// row of the table named after its game type, over the network manager's peer, and keeps the
// row current; any peer asks for the hosts of a game type over a peer of this manager's own.
// The rows travel through the lightweight database plug-in; the master server adds three
// messages of its own: 200 (the row's identifier), 201 (redirect) and 202 (a text).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netpeer/LightweightDatabase.h"
#include "netpeer/NetPeer.h"
#include "objects/managers/GameManager.h"
#include "online/netmanager/masterserver/HostData.h"
#include "online/netmanager/masterserver/LocalAddresses.h"

class NetworkManager;
class NetworkScriptMessages;

inline constexpr int32_t kMasterServerInterfaceClassID = 155;

// A project-wide manager (game-manager entry 14): the player loop calls Update every frame
// while the world plays and OnQuit after "OnApplicationQuit". It serializes nothing of its own.
class MasterServerInterface : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
public:
    static constexpr uint16_t kDefaultPort = 23466;
    static constexpr size_t kMaxAddresses = 10;
    static constexpr uint8_t ID_MASTER_SERVER_IDENTIFIER = 200;
    static constexpr uint8_t ID_MASTER_SERVER_REDIRECT = 201;
    static constexpr uint8_t ID_MASTER_SERVER_MESSAGE = 202;
    // "OnMasterServerEvent" values.
    enum MasterServerEvent : int32_t
    {
        kRegistrationFailedGameType = 0,
        kRegistrationFailedGameName = 1,
        kRegistrationFailedNoServer = 2,
        kRegistrationSucceeded = 3,
        kHostListReceived = 4,
    };

    MasterServerInterface(MemLabelId label, ObjectCreationMode mode);
    ~MasterServerInterface() override;
    // Before destruction: the query peer goes down.
    void MainThreadCleanup() override;
    void NetworkUpdate() override { Update(); }
    void NetworkOnApplicationQuit() override { OnQuit(); }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The manager of the loaded project settings, or null.
    static MasterServerInterface* Get();

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    void Update();
    void OnQuit();
    // The network manager disconnected: the host is unregistered, the query peer goes down
    // and the query client is detached.
    void OnNetworkDisconnect();
    // One packet from the master server (the network manager hands over those its peer gets).
    void HandleMessage(const netpeer::Packet& packet);
    // True when the network manager's peer is connected to the master server; otherwise
    // starts that connection (answered later by 14) and answers false.
    bool ConnectIfNeeded();
    // Rebuilds the eight host cells; false when none of them changed.
    bool RefreshHostData();
    void ConnectForQuery();

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    void ClearHostList() { m_HostList.clear(); }
    int32_t GetHostIdentifier() const { return m_HostIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    bool IsConnectPending() const { return m_ConnectPending; }
    bool IsQueryPending() const { return m_QueryPending; }
    double GetLastRegistrationTime() const { return m_LastRegistrationTime; }
    const std::vector<netpeer::DatabaseCellUpdate>& GetHostCells() const { return m_HostData; }
    const netpeer::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const netpeer::SystemAddress& address) { m_MasterServerAddress = address; }
    // The host name looked up while the master server's IP is 0 (a setting; empty = none).
    void SetDefaultMasterServerHost(const std::string& host) { m_DefaultHost = host; }
    int32_t GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int32_t seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_DedicatedServer; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    netpeer::NetPeer& GetQueryPeer() { return *m_QueryPeer; }

    // Seams: the network manager (default: the project's), the script-message route (default:
    // the network manager's), the clock in seconds and the interface-list calls.
    void SetNetworkManager(NetworkManager* manager) { m_NetworkManager = manager; }
    void SetScriptMessages(NetworkScriptMessages* messages) { m_Messages = messages; }
    void SetClock(std::function<double()> clock) { m_Clock = std::move(clock); }
    void SetInterfaceCalls(const InterfaceListCalls& calls) { m_InterfaceCalls = calls; }

private:
    NetworkManager* Network() const;
    double Now() const;
    bool ResolveAddress();
    bool SendRow(bool withIdentifier);
    void SendEvent(const char* message, int32_t value);
    void ReadHostList(const netpeer::Packet& packet);
    void Redirect(const netpeer::Packet& packet);
    void Log(int level, const char* format, ...) const __attribute__((format(printf, 3, 4)));

    std::unique_ptr<netpeer::NetPeer> m_QueryPeer;
    std::unique_ptr<netpeer::LightweightDatabaseClient> m_QueryClient;
    std::unique_ptr<netpeer::LightweightDatabaseClient> m_RegistrationClient;
    bool m_ConnectPending = false;
    bool m_QueryPending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_HostIdentifier = -1;
    bool m_Registered = false;
    double m_LastRegistrationTime = -1000.0;
    netpeer::SystemAddress m_MasterServerAddress{0, kDefaultPort};
    netpeer::DatabaseVersion m_Version;
    int32_t m_UpdateRate = 10;
    std::vector<netpeer::DatabaseCellUpdate> m_HostData;
    bool m_DedicatedServer = false;
    double m_LastQueryTime = 0.0;
    std::string m_DefaultHost;
    NetworkManager* m_NetworkManager = nullptr;
    NetworkScriptMessages* m_Messages = nullptr;
    std::function<double()> m_Clock;
    InterfaceListCalls m_InterfaceCalls;
};

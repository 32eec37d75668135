#pragma once

// Device-class codes, shared by the rights lines, the device list and the kernel extension.
enum OrvDevice : int {
    odUnknown = 0,
    odUsbStorage = 1,
    odDigitalCamera = 2,
    odSmartUsbSync = 3,
    odSmartWindows = 4,
    odSmartSymbian = 5,
    odInternalCardReader = 6,
    odPcmcia = 7,
    odFirewire = 8,
    odZipDrive = 9,
    odInternalCd = 10,
    odInternalFloppy = 11,
    odCardReaderMtd = 12,
    odCardReaderScsi = 13,
    odWindowsPortable = 14,
    odMobilePhones = 15,
    odLocalPrinters = 16,
    odBluetooth = 17,
    odWifi = 18,
    odBlackBerry = 19,
    odWebcam = 20,
    odSerialPort = 21,
    odIPhone = 22,
    odIPad = 23,
    odIPod = 24,
    odSerialAta = 25,
    odReserved26 = 26,
    odReserved27 = 27,
    odThunderbolt = 28,

    odFirst = odUsbStorage,
    odLast = odThunderbolt
};

// Right values of a rights line.
enum OrvRight : int {
    orDeny = 0,
    orAllow = 1,
    orReadOnly = 10
};

/*
 * Fills a headset entry's public fields from the constructor's arguments, moving the two strings
 * into place.
 */
#include "device_model.h"

#include <utility>

DeviceModel::DeviceModel(QString deviceName_, QString guid_, bool isON_, bool isDisconn_,
                         QObject* parent)
    : QObject(parent),
      deviceName(std::move(deviceName_)),
      guid(std::move(guid_)),
      isON(isON_),
      isDisconn(isDisconn_) {}

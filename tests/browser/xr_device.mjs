// A WebXR AR device for the browser tests, installed into the page before it loads: IWER's
// emulated headset (one view, at a standing person's eye height) with its synthetic
// environment module over a captured living room, whose floor is at height 0. The tests steer
// it through window.iwer.

import { XRDevice, metaQuest3 } from "iwer";
import { SyntheticEnvironmentModule } from "@iwer/sem";
import room from "@iwer/sem/captures/living_room.json";

const device = new XRDevice(metaQuest3, { stereoEnabled: false });
device.installRuntime({ forceInstall: true });
device.installSEM(SyntheticEnvironmentModule);
device.sem.loadEnvironment(room);
window.iwer = device;

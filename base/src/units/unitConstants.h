// The constant units of the system: 75 base units and 30 quotients, built in this order.
//
// Each translation unit that includes this header gets its own copies, built during its static
// initialisation, so code compares Unit values, never addresses.
#pragma once

#include "base/src/units/unit.h"
#include "base/src/units/unitFactors.h"

// Base units.
static const Unit unitNull(Uc_null, 1.0, St_null);
static const Unit unitMillimetre(UcDistance, unitFactor::millimetre, StMetric);
static const Unit unitCentimetre(UcDistance, unitFactor::centimetre, StMetric);
static const Unit unitMetre(UcDistance, unitFactor::metre, StMetric);
static const Unit unitHundredMetres(UcDistance, unitFactor::hundredMetres, StMetric);
static const Unit unitKilometre(UcDistance, unitFactor::kilometre, StMetric);
static const Unit unitInch(UcDistance, unitFactor::inch, StUS);
static const Unit unitFoot(UcDistance, unitFactor::foot, StUS);
static const Unit unitThreeHundredFeet(UcDistance, unitFactor::threeHundredFeet, StUS);
static const Unit unitYard(UcDistance, unitFactor::yard, StUS);
static const Unit unitMile(UcDistance, unitFactor::mile, StUS);
static const Unit unitSquareMillimetre(UcArea, unitFactor::squareMillimetre, StMetric);
static const Unit unitSquareCentimetre(UcArea, unitFactor::squareCentimetre, StMetric);
static const Unit unitSquareMetre(UcArea, unitFactor::squareMetre, StMetric);
static const Unit unitHectare(UcArea, unitFactor::hectare, StMetric);
static const Unit unitSquareKilometre(UcArea, unitFactor::squareKilometre, StMetric);
static const Unit unitSquareInch(UcArea, unitFactor::squareInch, StUS);
static const Unit unitSquareFoot(UcArea, unitFactor::squareFoot, StUS);
static const Unit unitThousandSquareFeet(UcArea, unitFactor::thousandSquareFeet, StUS);
static const Unit unitSquareYard(UcArea, unitFactor::squareYard, StUS);
static const Unit unitAcre(UcArea, unitFactor::acre, StUS);
static const Unit unitSquareMile(UcArea, unitFactor::squareMile, StUS);
static const Unit unitNanolitre(UcVolume, unitFactor::nanolitre, StMetric);
static const Unit unitMillilitre(UcVolume, unitFactor::millilitre, StMetric);
static const Unit unitLitre(UcVolume, unitFactor::litre, StMetric);
static const Unit unitCubicMetre(UcVolume, unitFactor::cubicMetre, StMetric);
static const Unit unitCubicInch(UcVolume, unitFactor::cubicInch, StUS);
static const Unit unitCubicFoot(UcVolume, unitFactor::cubicFoot, StUS);
static const Unit unitFluidOunceImp(UcVolume, unitFactor::fluidOunceImp, StImp);
static const Unit unitPintImp(UcVolume, unitFactor::pintImp, StImp);
static const Unit unitGallonImp(UcVolume, unitFactor::gallonImp, StImp);
static const Unit unitHectoGallonImp(UcVolume, unitFactor::hectoGallonImp, StImp);
static const Unit unitFluidOunceUS(UcVolume, unitFactor::fluidOunceUS, StUS);
static const Unit unitPintUS(UcVolume, unitFactor::pintUS, StUS);
static const Unit unitGallonUS(UcVolume, unitFactor::gallonUS, StUS);
static const Unit unitHectoGallonUS(UcVolume, unitFactor::hectoGallonUS, StUS);
static const Unit unitBushel(UcVolume, unitFactor::bushelUS, StUS);
static const Unit unitGram(UcMass, unitFactor::gram, StMetric);
static const Unit unitKilogram(UcMass, unitFactor::kilogram, StMetric);
static const Unit unitTonne(UcMass, unitFactor::tonne, StMetric);
static const Unit unitGrain(UcMass, unitFactor::grain, StUS);
static const Unit unitOunceAvdp(UcMass, unitFactor::ounceAvdp, StUS);
static const Unit unitOunceTroy(UcMass, unitFactor::ounceTroy, StUS);
static const Unit unitPound(UcMass, unitFactor::pound, StUS);
static const Unit unitStone(UcMass, unitFactor::stone, StUS);
static const Unit unitShortTon(UcMass, unitFactor::shortTon, StUS);
static const Unit unitLongTon(UcMass, unitFactor::longTon, StImp);
static const Unit unitMillisecond(UcTime, unitFactor::millisecond, StMetric);
static const Unit unitSecond(UcTime, unitFactor::second, StMetric);
static const Unit unitMinute(UcTime, unitFactor::minute, StMetric);
static const Unit unitHour(UcTime, unitFactor::hour, StMetric);
static const Unit unitDay(UcTime, unitFactor::day, StMetric);
static const Unit unitPascal(UcPressure, unitFactor::pascal, StMetric);
static const Unit unitMillibar(UcPressure, unitFactor::millibar, StMetric);
static const Unit unitPsi(UcPressure, unitFactor::psi, StUS);
static const Unit unitBar(UcPressure, unitFactor::bar, StMetric);
static const Unit unitAtmosphere(UcPressure, unitFactor::atmosphere, StMetric);
static const Unit unitJoule(UcEnergy, unitFactor::joule, StMetric);
static const Unit unitKilojoule(UcEnergy, unitFactor::kilojoule, StMetric);
static const Unit unitKilowattHour(UcEnergy, unitFactor::kilowattHour, StMetric);
static const Unit unitCalorie(UcEnergy, unitFactor::calorie, StMetric);
static const Unit unitWatt(UcPower, unitFactor::watt, StMetric);
static const Unit unitKilowatt(UcPower, unitFactor::kilowatt, StMetric);
static const Unit unitHorsepower(UcPower, unitFactor::metricHorsepower, StMetric);
static const Unit unitMicrovolt(UcVoltage, unitFactor::microvolt, St_null);
static const Unit unitMillivolt(UcVoltage, unitFactor::millivolt, St_null);
static const Unit unitVolt(UcVoltage, unitFactor::volt, St_null);
static const Unit unitMicroampere(UcCurrent, unitFactor::microampere, St_null);
static const Unit unitMilliampere(UcCurrent, unitFactor::milliampere, St_null);
static const Unit unitAmpere(UcCurrent, unitFactor::ampere, St_null);
static const Unit unitCelsius(UcTemperature, unitFactor::celsius, StMetric);
static const Unit unitFahrenheit(UcTemperature, unitFactor::fahrenheit, StUS);
static const Unit unitPulse(UcPulses, unitFactor::pulse, St_null);
static const Unit unitDegree(UcAngle, unitFactor::degree, St_null);
static const Unit unitRadian(UcAngle, unitFactor::radian, St_null);

// Quotient units.
static const Unit unitKilometresPerHour = unitKilometre / unitHour;
static const Unit unitMetresPerSecond = unitMetre / unitSecond;
static const Unit unitMillimetresPerSecond = unitMillimetre / unitSecond;
static const Unit unitInchesPerSecond = unitInch / unitSecond;
static const Unit unitFeetPerSecond = unitFoot / unitSecond;
static const Unit unitMilesPerHour = unitMile / unitHour;
static const Unit unitMetresPerSecondSquared = unitMetresPerSecond / unitSecond;
static const Unit unitKilometresPerHourPerSecond = unitKilometresPerHour / unitSecond;
static const Unit unitMilesPerHourPerSecond = unitMilesPerHour / unitSecond;
static const Unit unitLitresPerSquareMetre = unitLitre / unitSquareMetre;
static const Unit unitLitresPerHectare = unitLitre / unitHectare;
static const Unit unitLitresPerAcre = unitLitre / unitAcre;
static const Unit unitGallonsPerAcreUS = unitGallonUS / unitAcre;
static const Unit unitGallonsPerAcreImp = unitGallonImp / unitAcre;
static const Unit unitGallonsPerThousandSquareFeetUS = unitGallonUS / unitThousandSquareFeet;
static const Unit unitGallonsPerThousandSquareFeetImp = unitGallonImp / unitThousandSquareFeet;
static const Unit unitLitresPerMinute = unitLitre / unitMinute;
static const Unit unitGallonsPerMinuteUS = unitGallonUS / unitMinute;
static const Unit unitHectaresPerHour = unitHectare / unitHour;
static const Unit unitAcresPerHour = unitAcre / unitHour;
static const Unit unitKilogramsPerSquareMetre = unitKilogram / unitSquareMetre;
static const Unit unitKilogramsPerHectare = unitKilogram / unitHectare;
static const Unit unitPoundsPerSquareFoot = unitPound / unitSquareFoot;
static const Unit unitPoundsPerAcre = unitPound / unitAcre;
static const Unit unitKilogramsPerLitre = unitKilogram / unitLitre;
static const Unit unitPoundsPerGallonUS = unitPound / unitGallonUS;
static const Unit unitPulsesPerHundredMetres = unitPulse / unitHundredMetres;
static const Unit unitPulsesPerThreeHundredFeet = unitPulse / unitThreeHundredFeet;
static const Unit unitPulsesPerLitre = unitPulse / unitLitre;
static const Unit unitPulsesPerGallonUS = unitPulse / unitGallonUS;

// The size of every unit the conversions know, in the reference unit of its category, defined once.
//
// Both the numbered unit codes and the dimensional unit constants take their factors from here, so
// the two vocabularies can never drift apart. Values follow the published definitions: the
// international yard and pound, the imperial and US gallon, the US bushel and the international acre.
#pragma once

namespace unitFactor {

// Distance, in metres.
constexpr double millimetre = 0.001;
constexpr double centimetre = 0.01;
constexpr double metre = 1.0;
constexpr double hundredMetres = 100.0;
constexpr double kilometre = 1000.0;
constexpr double inch = 0.0254;
constexpr double foot = 0.3048;
constexpr double threeHundredFeet = 300.0 * foot;  // 91.44
constexpr double yard = 0.9144;
constexpr double mile = 1609.344;

// Area, in square metres.
constexpr double squareMillimetre = 0.000001;
constexpr double squareCentimetre = 0.0001;
constexpr double squareMetre = 1.0;
constexpr double hectare = 10000.0;
constexpr double squareKilometre = 1000000.0;
constexpr double squareInch = 0.00064516;
constexpr double squareFoot = 0.09290304;
constexpr double thousandSquareFeet = 92.90304;
constexpr double squareYard = 0.83612736;
constexpr double acre = 4046.8564224;
constexpr double squareMile = 2589988.110336;

// Volume, in litres.
constexpr double nanolitre = 0.000000001;
constexpr double millilitre = 0.001;
constexpr double litre = 1.0;
constexpr double cubicMetre = 1000.0;
constexpr double cubicInch = 0.016387064;
constexpr double cubicFoot = 28.316846592;
constexpr double fluidOunceImp = 0.0284130625;
constexpr double pintImp = 0.56826125;
constexpr double gallonImp = 4.54609;
constexpr double hectoGallonImp = 454.609;
constexpr double fluidOunceUS = 0.0295735296;
constexpr double pintUS = 0.473176473;
constexpr double gallonUS = 3.785411784;
constexpr double hectoGallonUS = 378.5411784;
constexpr double bushelUS = 35.2390701669;

// Mass, in kilograms.
constexpr double gram = 0.001;
constexpr double kilogram = 1.0;
constexpr double tonne = 1000.0;
constexpr double grain = 0.00006479891;  // exactly 64.79891 mg
constexpr double ounceAvdp = 0.0283495231;
constexpr double ounceTroy = 0.0311034768;
constexpr double pound = 0.45359237;
constexpr double stone = 6.35029318;
constexpr double shortTon = 907.18474;
constexpr double longTon = 1016.0469088;
constexpr double thousandPounds = 1000.0 * pound;  // 453.59237

// Time, in seconds.
constexpr double millisecond = 0.001;
constexpr double second = 1.0;
constexpr double minute = 60.0;
constexpr double hour = 3600.0;
constexpr double day = 86400.0;

// Pressure, in bar.
constexpr double pascal = 0.00001;
constexpr double millibar = 0.001;
constexpr double psi = 0.0689475909;
constexpr double bar = 1.0;
constexpr double atmosphere = 1.01325;

// Energy, in kilojoules; power, in kilowatts.
constexpr double joule = 0.001;
constexpr double kilojoule = 1.0;
constexpr double kilowattHour = 3600.0;
constexpr double calorie = 0.0041868;
constexpr double watt = 0.001;
constexpr double kilowatt = 1.0;
constexpr double metricHorsepower = 0.73549875;

// Electric potential in volts, current in amperes.
constexpr double microvolt = 0.000001;
constexpr double millivolt = 0.001;
constexpr double volt = 1.0;
constexpr double microampere = 0.000001;
constexpr double milliampere = 0.001;
constexpr double ampere = 1.0;

// Temperature steps in degrees Celsius (no offset: differences, not readings).
constexpr double celsius = 1.0;
constexpr double fahrenheit = 0.5555555556;

// Pulses and plane angle (degrees).
constexpr double pulse = 1.0;
constexpr double degree = 1.0;
constexpr double radian = 57.2957795131;

}  // namespace unitFactor
